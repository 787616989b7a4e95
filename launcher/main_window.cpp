/*
 * Creates the top-level window at a fixed origin and size, and keeps its minimum size no larger
 * than the available area of the screen it is on. The constructor fits the minimum to the screen
 * at the origin, or to the primary screen, before any show. showEvent, once a native window
 * exists, refits to the window's actual screen and follows its later screen changes. On Windows,
 * native theme-change messages refresh the title bar.
 */
#include "main_window.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QIcon>
#include <QScreen>
#include <QWindow>

#ifdef Q_OS_WIN
#include "platform/windows/title_bar_theme.h"

#include <cwchar>
#endif

namespace velmora::launcher {

MainWindow::MainWindow()
{
    setWindowTitle(QStringLiteral("Velmora"));
    setAttribute(Qt::WA_DeleteOnClose);
    resize(kSize);
    move(kOrigin);
    // screenAt returns null when the origin lies on no screen, for example when the monitor it
    // belonged to is gone; the primary screen is used then.
    QScreen *screen = QGuiApplication::screenAt(kOrigin);
    fitTo(screen ? screen : QGuiApplication::primaryScreen());
#ifdef Q_OS_WIN
    // Before the first show, so that the title bar never flashes light.
    windows::UpdateTheme(reinterpret_cast<HWND>(winId()));
#endif
}

void MainWindow::useIcon(const QString &path)
{
    if (!path.isEmpty() && QFileInfo::exists(path))
        setWindowIcon(QIcon(path));
}

QSize MainWindow::minimumOn(const QSize &available)
{
    // With no screen, the size is invalid or empty, so the plain minimum is used rather than a
    // zero bound.
    if (!available.isValid() || available.isEmpty())
        return kMinimum;
    // Each dimension takes the smaller value: on a 1280 by 600 available area, 400 by 640 becomes
    // 400 by 600.
    return kMinimum.boundedTo(available);
}

void MainWindow::fitTo(QScreen *screen)
{
    setMinimumSize(minimumOn(screen ? screen->availableSize() : QSize()));
}

void MainWindow::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // showEvent runs at every show, and the flag makes the connection only once; without a window
    // handle there is nothing to follow yet, so a later show tries again.
    if (_following || !windowHandle())
        return;
    _following = true;
    // The window moves to other screens (another monitor, a resolution
    // change); its minimum follows the screen it is on.
    connect(windowHandle(), &QWindow::screenChanged, this, [this](QScreen *screen) { fitTo(screen); });
    // The screen the window actually opened on may differ from the one at the origin, so the
    // minimum is fitted again here.
    fitTo(windowHandle()->screen());
}

#ifdef Q_OS_WIN
bool MainWindow::nativeEvent(const QByteArray &eventType, void *message, qintptr *result)
{
    const auto *msg = static_cast<const MSG *>(message);
    if (eventType == "windows_generic_MSG" && msg) {
        // The lParam of a settings change may be null, so it is checked before the wide-string
        // comparison.
        const bool themeMayHaveChanged =
            msg->message == WM_DWMCOLORIZATIONCOLORCHANGED ||
            (msg->message == WM_SETTINGCHANGE && msg->lParam &&
             std::wcscmp(reinterpret_cast<const wchar_t *>(msg->lParam), L"ImmersiveColorSet") == 0);
        if (themeMayHaveChanged)
            windows::UpdateTheme(msg->hwnd);
    }
    // The message still goes to the base class, so Qt handles it as usual.
    return QWidget::nativeEvent(eventType, message, result);
}
#endif

} // namespace velmora::launcher

#pragma once

#include <QPoint>
#include <QSize>
#include <QWidget>

class QScreen;

namespace velmora::launcher {

// The program's one top-level window, into which the app puts its views
// (through window control). Title "Velmora", made hidden at (80, 40) with
// 1100 by 760 logical pixels, without an icon until useIcon(); the window
// never gets smaller than 400 by 640,
// or than the screen's available area where that is smaller. A close that
// the app does not refuse destroys the window, which ends the program; on
// Windows the title bar follows the app theme (light or dark).
class MainWindow final : public QWidget {
public:
    static constexpr QPoint kOrigin{80, 40};
    static constexpr QSize kSize{1100, 760};
    static constexpr QSize kMinimum{400, 640};

    MainWindow();

    // The window's icon from the file, when it exists. Reading it loads Qt's
    // image plug-ins, which the first frame does not need.
    void useIcon(const QString &path);

    // The smallest size on a screen with the given available area.
    static QSize minimumOn(const QSize &available);

protected:
    void showEvent(QShowEvent *event) override;
#ifdef Q_OS_WIN
    bool nativeEvent(const QByteArray &eventType, void *message, qintptr *result) override;
#endif

private:
    void fitTo(QScreen *screen);

    bool _following = false;
};

} // namespace velmora::launcher

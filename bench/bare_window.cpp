// velmora-bare-window: the start-up benchmark's reference. A bare Qt Widgets
// program made the way the launcher's main() and MainWindow make theirs
// (Fusion style, one empty QWidget of MainWindow's 1100 by 760 at (80, 40),
// shown maximized as the launcher shows it after the app's first layout), so
// that the two first frames cover the same area. With
// VELMORA_BENCH_FIRST_FRAME=1 it writes the launcher's marker after its
// first paint; SIGTERM ends it cleanly, as it ends the launcher.

#include "first_frame_probe.h"
#include "main_window.h"
#include "termination_signal.h"

#include <QApplication>
#include <QWidget>

#include <memory>

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    QApplication::setStyle(QStringLiteral("Fusion"));

    QWidget window;
    window.setWindowTitle(QStringLiteral("Velmora bare window"));
    window.resize(velmora::launcher::MainWindow::kSize);
    window.move(velmora::launcher::MainWindow::kOrigin);

    std::unique_ptr<velmora::launcher::FirstFrameProbe> probe;
    if (velmora::launcher::FirstFrameProbe::wanted())
        probe = std::make_unique<velmora::launcher::FirstFrameProbe>(&window);
    const velmora::launcher::TerminationSignal termination;

    window.showMaximized();
    return QApplication::exec();
}

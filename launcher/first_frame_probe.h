#pragma once

#include <QEvent>
#include <QObject>
#include <QPointer>

class QWidget;

namespace velmora::launcher {

// The start-up benchmark's marker: with VELMORA_BENCH_FIRST_FRAME=1 in the
// environment, the line "Velmora: first frame" goes to standard error once,
// right after the window's first paint pass has been completed and flushed,
// before anything queued meanwhile runs. Without the
// variable nothing is made.
class FirstFrameProbe final : public QObject {
public:
    static constexpr const char *kVariable = "VELMORA_BENCH_FIRST_FRAME";
    static constexpr const char *kMarker = "Velmora: first frame";

    static bool wanted();

    explicit FirstFrameProbe(QWidget *window);
    ~FirstFrameProbe() override;

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    static constexpr QEvent::Type kReport = QEvent::Type(QEvent::User + 1);

    void report();

    QPointer<QWidget> _window;
    bool _painted = false;
};

} // namespace velmora::launcher

#pragma once

#include <QObject>
#include <QPointer>

#include <functional>

class QWidget;

namespace velmora::launcher {

// Calls `then` once, from the event loop, right after the first paint pass
// of `window` (the first of its widgets to paint starts it) has ended and
// been flushed. A window made hidden has its first frame after its first
// show. `priority` orders the call among the events posted meanwhile.
class FirstFrameWatch final : public QObject {
public:
    FirstFrameWatch(QWidget *window, std::function<void()> then,
                    Qt::EventPriority priority = Qt::NormalEventPriority);
    ~FirstFrameWatch() override;

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<QWidget> _window;
    std::function<void()> _then;
    Qt::EventPriority _priority;
    bool _painted = false;
};

} // namespace velmora::launcher

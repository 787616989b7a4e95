#include "ui/common/load_view.h"

#include "ui/common/load_error.h"

#include "core/writes.h"
#include "ui/common/bind_text.h"
#include "ui/common/spinner.h"

#include <QAbstractScrollArea>
#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QShortcut>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace velmora {

namespace {

constexpr int kPullDistance = 64; // pixels dragged down past the top
constexpr int kPullWheel = 120;   // one wheel notch past the top
constexpr int kPullPauseMs = 600; // wheel events this soon after a pull belong to it

// Counts the pull-to-refresh views made, so the newest main list shown wins F5.
quint64 made = 0;

} // namespace

LoadView::LoadView(QWidget *content, std::function<void()> onRetry, QWidget *parent)
    : QStackedWidget(parent), _content(content)
{
    _spinnerPage = new QWidget(this);
    auto *box = new QVBoxLayout(_spinnerPage);
    box->addWidget(new Spinner(36, 3.5, std::nullopt, _spinnerPage), 0, Qt::AlignCenter);
    addWidget(_spinnerPage);

    _error = new LoadError(QString(), {}, this);
    addWidget(_error);
    // The handler disables the button before it runs the retry, which may
    // present() again at once (a reply that is already there).
    connect(_error->retryButton(), &QPushButton::clicked, this, [this, retry = std::move(onRetry)] {
        _error->retryButton()->setEnabled(false);
        if (retry)
            retry();
    });

    addWidget(_content);
    setCurrentWidget(_spinnerPage);
}

void LoadView::present(bool loading, const std::optional<QString> &error, bool hasData)
{
    _error->retryButton()->setEnabled(true);
    if (hasData || (!error && !loading)) {
        _phase = Phase::content;
        setCurrentWidget(_content);
    } else if (error) {
        _phase = Phase::error;
        _error->setMessage(*error);
        setCurrentWidget(_error);
    } else {
        _phase = Phase::spinner;
        setCurrentWidget(_spinnerPage);
    }
}

void LoadView::followWrite(const QString &key, QLabel *contentNote)
{
    Writes *writes = Writes::instance();
    if (!writes || key.isEmpty())
        return;
    const QPointer<QLabel> note(contentNote);
    const auto update = [this, key, note] {
        const Writes *writes = Writes::instance();
        const bool checking = writes && writes->phase(key) == Writes::Phase::checking;
        const QString text = writes && writes->done(key) && writes->unreachable(key) ? QStringLiteral("write_done_unshown")
                                                                                      : QStringLiteral("view_checking");
        for (QLabel *label : {_error->noteLabel(), note.data()}) {
            if (!label)
                continue;
            if (checking)
                bindText(label, text);
            label->setVisible(checking);
        }
    };
    connect(writes, &Writes::phaseChanged, this, update);
    connect(writes, &Writes::checked, this, update);
    update();
}

// One F5 shortcut per window; it finds the main list to refresh when pressed.
class RefreshKey : public QShortcut {
public:
    explicit RefreshKey(QWidget *window) : QShortcut(QKeySequence(Qt::Key_F5), window)
    {
        setObjectName(QStringLiteral("refreshKey"));
        setContext(Qt::WindowShortcut);
        connect(this, &QShortcut::activated, this, [window] {
            PullRefresh *chosen = nullptr;
            for (PullRefresh *pull : window->findChildren<PullRefresh *>()) {
                if (pull->takesF5() && pull->area()->isVisible() && pull->area()->window() == window
                    && (!chosen || pull->_order > chosen->_order))
                    chosen = pull;
            }
            if (chosen)
                chosen->pull();
        });
    }
};

PullRefresh::PullRefresh(QAbstractScrollArea *area, std::function<void()> onPull, Keys keys)
    : QObject(area), _area(area), _onPull(std::move(onPull)), _keys(keys), _order(++made)
{
    // Presses, releases and wheel turns that the list's rows leave alone
    // reach the viewport.
    area->viewport()->installEventFilter(this);
    area->installEventFilter(this);
    _ensureShortcut();
}

void PullRefresh::pull()
{
    if (_onPull)
        _onPull();
}

void PullRefresh::_ensureShortcut()
{
    // Only once the list is shown is its window the one it lives in; a
    // shortcut made on a page not yet pushed would clash with the window's.
    if (_keys != Keys::mainList || !_area->isVisible())
        return;
    QWidget *window = _area->window();
    // By name: the class has no meta-object of its own, so a cast would take any shortcut.
    if (!window->findChild<QShortcut *>(QStringLiteral("refreshKey"), Qt::FindDirectChildrenOnly))
        new RefreshKey(window);
}

bool PullRefresh::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::Show && type != QEvent::Wheel && type != QEvent::MouseButtonPress
        && type != QEvent::MouseButtonRelease)
        return QObject::eventFilter(watched, event); // also while the area is being destroyed
    QScrollBar *bar = _area->verticalScrollBar();
    const bool atTop = bar->value() <= bar->minimum();
    switch (type) {
    case QEvent::Show:
        if (watched == _area)
            _ensureShortcut(); // now in the window it is shown in
        break;
    case QEvent::Wheel: {
        const int delta = static_cast<QWheelEvent *>(event)->angleDelta().y();
        if (!atTop || delta <= 0) {
            _wheel = 0;
            break;
        }
        // Past the top the wheel pulls the list down; one pull per turn.
        if (_lastPull.isValid() && _lastPull.elapsed() < kPullPauseMs) {
            _lastPull.restart();
            break;
        }
        _wheel += delta;
        if (_wheel >= kPullWheel) {
            _wheel = 0;
            _lastPull.restart();
            pull();
        }
        break;
    }
    case QEvent::MouseButtonPress: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        _dragging = mouse->button() == Qt::LeftButton && atTop;
        _dragStart = mouse->globalPosition().toPoint();
        break;
    }
    case QEvent::MouseButtonRelease: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        const bool pulled = _dragging && mouse->globalPosition().toPoint().y() - _dragStart.y() >= kPullDistance;
        _dragging = false;
        if (pulled)
            pull();
        break;
    }
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace velmora

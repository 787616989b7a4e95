#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QStackedWidget>
#include <QString>

#include <functional>
#include <optional>

class QAbstractScrollArea;
class QLabel;

namespace velmora {

class LoadError;

// The order of a screen's loads that can overlap (a chip, a search, a month,
// a pull, a retry): each load takes a ticket as it starts, and only the
// newest ticket's answer is shown. An answer a later load overtook is
// dropped, whichever of them arrives first, so what is shown is what the
// controls ask for.
class LoadOrder {
public:
    using Ticket = quint64;

    // The ticket of a load that starts now; it overtakes every earlier one.
    [[nodiscard]] Ticket next() { return ++_last; }
    // Whether no load started after the one of `ticket`.
    bool newest(Ticket ticket) const { return ticket == _last; }

private:
    Ticket _last = 0;
};

// The body of a screen that loads its data: a centred spinner while the
// first load runs, the shared LoadError with its retry when a load failed
// and nothing is loaded, the content otherwise. A failed reload over shown
// data keeps the content and says nothing.
class LoadView : public QStackedWidget {
    Q_OBJECT

public:
    enum class Phase { spinner, error, content };

    // Owns `content`; `onRetry` runs when the retry button is pressed.
    LoadView(QWidget *content, std::function<void()> onRetry, QWidget *parent = nullptr);

    // Shows what the screen has: `loading` while its first load has not
    // finished, the text of the last failed load in `error`, and whether
    // anything is loaded. The retry button stays disabled from its press
    // until the next call.
    void present(bool loading, const std::optional<QString> &error, bool hasData);

    // While the app's writes check a write of `key` (a key as followWrite
    // takes it: "shop/*#7" for every action on that record), says so over
    // the load error and in `contentNote` over the content (hidden
    // otherwise): what shows may change, or, a write known done, that the
    // page could not show it yet.
    void followWrite(const QString &key, QLabel *contentNote = nullptr);

    Phase phase() const { return _phase; }
    QWidget *content() const { return _content; }
    LoadError *loadError() const { return _error; }

private:
    Phase _phase = Phase::spinner;
    QWidget *_spinnerPage = nullptr;
    LoadError *_error = nullptr;
    QWidget *_content = nullptr;
};

// Pull to refresh on a scroll area or item view: a wheel notch past the top,
// or a drag of 64 pixels down that starts at the top, runs `onPull`. F5 runs
// it too for the page's main list: of the main lists shown in a window, the
// last one made gets F5 (one shortcut per window, so two visible lists
// never make it ambiguous). A child of the area.
class PullRefresh : public QObject {
    Q_OBJECT

public:
    enum class Keys { mainList, none };

    PullRefresh(QAbstractScrollArea *area, std::function<void()> onPull, Keys keys = Keys::mainList);

    // What the member did; also what F5 calls.
    void pull();
    bool takesF5() const { return _keys == Keys::mainList; }
    QAbstractScrollArea *area() const { return _area; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void _ensureShortcut();

    QAbstractScrollArea *_area;
    std::function<void()> _onPull;
    Keys _keys;
    quint64 _order;
    QElapsedTimer _lastPull;
    int _wheel = 0;
    QPoint _dragStart;
    bool _dragging = false;

    friend class RefreshKey;
};

} // namespace velmora

#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <optional>

class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace velmora {

class Busy;
class LoadView;

// The member's notifications from the service, a page at a time: opening
// an entry marks it read and goes to its screen or link; "mark all read"
// marks every entry read.
class NotificationsScreen : public QWidget {
    Q_OBJECT

public:
    explicit NotificationsScreen(QWidget *parent = nullptr);
    ~NotificationsScreen() override;

    // The loaded entries, in the order of the replies.
    const QList<QJsonObject> &items() const { return _items; }

private:
    QCoro::Task<> _load(bool more = false);
    // A fresh load asked for by the member (pull, F5, retry); ignored while one runs.
    void _refresh();
    void _open(int index);
    void _readAll();
    void _render();
    // One card per entry, the cards made before kept; the keyboard stays on
    // the card of the entry it was on.
    void _syncCards();
    // Up and Down from the card of `index`.
    void _step(int index, int step);
    void _focusCard(int index);

    QList<QJsonObject> _items;
    qsizetype _received = 0; // the entries the service sent since the first page: the next page's offset
    bool _hasMore = false;
    bool _loading = true;
    std::optional<QString> _error;

    Busy *_refreshing = nullptr;  // a fresh load is under way
    Busy *_loadingMore = nullptr; // a "show more" load is under way
    quint64 _freshLoads = 0;      // counts fresh loads; a page asked before the latest one is dropped

    QPushButton *_markAll = nullptr;
    LoadView *_body = nullptr;
    QScrollArea *_scroll = nullptr;
    QVBoxLayout *_cardColumn = nullptr;
    QWidget *_empty = nullptr;
    QPushButton *_showMore = nullptr;
    QList<QWidget *> _cards;
};

} // namespace velmora

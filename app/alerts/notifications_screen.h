#pragma once

#include <QElapsedTimer>
#include <QJsonObject>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <optional>

class QLabel;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;

namespace velmora {

class LoadError;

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

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QCoro::Task<> _load(bool more = false);
    void _open(int index);
    void _readAll();
    // A fresh load asked for by the member (pull, F5, retry); ignored while one runs.
    void _refresh();
    void _render();
    void _syncCards(bool rebuilt);
    void _followNavigator();

    QList<QJsonObject> _items;
    bool _hasMore = false;
    bool _loading = true;
    std::optional<QString> _error;

    bool _refreshing = false;    // a fresh load is under way
    bool _loadingMore = false;   // a "show more" load is under way
    quint64 _freshLoads = 0;     // counts fresh loads; a page asked before the latest one is dropped

    QToolButton *_back = nullptr;
    QPushButton *_markAll = nullptr;
    QStackedWidget *_stack = nullptr;
    QWidget *_spinner = nullptr;
    QWidget *_errorPage = nullptr;
    LoadError *_loadError = nullptr;
    QScrollArea *_scroll = nullptr;
    QVBoxLayout *_cardColumn = nullptr;
    QWidget *_empty = nullptr;
    QPushButton *_showMore = nullptr;
    QList<QWidget *> _cards;
    QPointer<QWidget> _navigator;
    QElapsedTimer _lastPull;
    int _pullDelta = 0;
    QPoint _dragStart;
    bool _dragging = false;
};

} // namespace velmora

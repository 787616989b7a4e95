#pragma once

#include "core/velmora_api.h"
#include "ui/common/form_save.h"
#include "ui/common/list_page.h"

#include <QJsonObject>
#include <QMargins>
#include <QString>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <optional>
#include <span>
#include <utility>

class QFrame;
class QLabel;
class QLayout;
class QScrollArea;
class QVBoxLayout;

namespace velmora {

class Busy;
class LoadView;
class PageBar;

// A page of one object the service gives by id: a bar whose title the page
// sets, a column of the page's cards in a scroll area with pull to refresh,
// inside a LoadView held narrow on the desktop shell. The object is the
// field `key` of a GET of `query` with the id as its value. Its actions take
// the page's one Busy, so one runs at a time, and hold it through the reload
// after them.
class DetailPage : public QWidget {
    Q_OBJECT

public:
    // What makes one such page differ from another.
    struct Look {
        QString scrollName; // the scroll area's name
        QString query;      // the GET target before the id ("invoices/view?id=")
        const char *key;    // the reply's field that holds the object
    };

    QString id() const { return _id; }

protected:
    DetailPage(Look look, QString id, QWidget *parent);
    ~DetailPage() override;

    // The object of the last load that succeeded; none before the first.
    const std::optional<QJsonObject> &object() const { return _loaded.data; }
    Busy *busy() const { return _busy; }
    PageBar *bar() const { return _bar; }
    // Where the page adds its cards, before start().
    QVBoxLayout *column() const { return _column; }
    // Adds a section title (named `titleName` when given) over a card and
    // returns the card's column, its margins `margins`.
    QVBoxLayout *addSection(const QString &titleKey, const QMargins &margins, const QString &titleName = {});
    // Adds the object's head card and returns its column (margins 18 by 16, spacing 6).
    QVBoxLayout *addHead();
    // Ends the column and loads.
    void start();
    // Whether it answered (also when the page went meanwhile).
    QCoro::Task<bool> load();
    // Posts `body` to `path` under the page's Busy (after the post that
    // holds it, if one runs) and says the outcome; the page is loaded again
    // by the writes, still holding the write.
    QCoro::Task<> post(QString path, JsonBody body);

    void changeEvent(QEvent *event) override;

    // A frame in the look of a card.
    static QFrame *card(QWidget *parent);
    // Deletes every item of `layout`: its widgets, and its inner layouts with theirs.
    static void clear(QLayout *layout);
    // Shows `lines` in `layout` in place of what it held: an InfoLine each,
    // named by its key and labelled with the text of that key.
    static void showLines(QVBoxLayout *layout, std::span<const std::pair<const char *, QString>> lines);
    // The muted line of a section with nothing to list: the text of `key`,
    // named `name`, within `margins`.
    static QLabel *noneLine(const QString &name, const QString &key, const QMargins &margins);

private:
    // Shows the object (empty before the first load), again after each language change.
    virtual void _show(const QJsonObject &object) = 0;
    void _render();

    Look _look;
    QString _id;
    LoadedReply _loaded;

    Busy *_busy = nullptr;
    PageBar *_bar = nullptr;
    LoadView *_body = nullptr;
    QVBoxLayout *_page = nullptr;
    QScrollArea *_scroll = nullptr;
    QVBoxLayout *_column = nullptr;
};

} // namespace velmora

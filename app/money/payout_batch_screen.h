#pragma once

#include "ui/common/list_page.h"

#include <QJsonObject>
#include <QString>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <optional>

class QFrame;
class QLabel;
class QListView;
class QVBoxLayout;

namespace velmora {

class LoadView;
class PageBar;
class SectionTitle;

// What the rows of a batch's people give besides the name (Qt::DisplayRole).
struct PayoutLineRoles {
    enum : int {
        subtitle = Qt::UserRole + 1, // "phone · network", then the reference and the note on lines of their own
        amount,                      // the amount as money
        pillLabel,                   // "on_hold" for a held line, else "status_label"
        pillColor,                   // payoutColor of "status", held or not
        threeLine,                   // whether the row is three lines high
    };
};

// One bulk payout batch: its figures and every person in it, with the
// state of each payment. Read-only.
class PayoutBatchScreen : public QWidget {
    Q_OBJECT

public:
    // `id` names the batch for the service; `title` is the page's title.
    PayoutBatchScreen(QString id, QString title, QWidget *parent = nullptr);
    ~PayoutBatchScreen() override;

    const std::optional<QJsonObject> &data() const { return _loaded.data; }
    // The people, a row each.
    QListView *lineView() const { return _lineView; }

protected:
    void changeEvent(QEvent *event) override;

private:
    QCoro::Task<> _load();
    void _render();

    QString _id;
    QString _title;
    LoadedReply _loaded;

    LoadView *_body = nullptr;
    QWidget *_info = nullptr;
    SectionTitle *_people = nullptr;
    QListView *_lineView = nullptr;
    QLabel *_noLines = nullptr;
};

} // namespace velmora

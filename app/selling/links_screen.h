#pragma once

#include "ui/common/form_save.h"
#include "ui/common/list_page.h"
#include "ui/common/sheet.h"
#include "ui/common/sheet_record.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <optional>

class QVBoxLayout;

namespace velmora {

class FloatingButton;
class LoadView;

// The business's payment links with their payment counts: a table in the
// desktop shell, cards otherwise. A link opens its sheet with the QR code to
// share, copy or open and, for a member who may, to delete it; "new_link"
// makes one and then shows the new link's sheet. No toast after a creation.
// The page is a view of the links' writes: each one that ends loads it
// again and is held until that load answered. A link's sheet is held with
// its note while its delete is (also the sheet opened again), and closes
// once the link is gone from what the page shows.
class LinksScreen : public QWidget {
    Q_OBJECT

public:
    explicit LinksScreen(QWidget *parent = nullptr);
    ~LinksScreen() override;

    // The last reply of a load, none before the first.
    const std::optional<QJsonObject> &reply() const { return _loaded.data; }

protected:
    void changeEvent(QEvent *event) override;

private:
    // Of loads that overlap, the newest one's answer is shown. Whether it
    // answered (also when a newer one overtook it or the page went).
    QCoro::Task<bool> _load();
    // Opens the link's sheet.
    QCoro::Task<> _show(QJsonObject link);
    // Asks over the link's sheet, then deletes the link from its controls
    // and closes the sheet.
    QCoro::Task<> _delete(SheetHandle sheet, QJsonObject link, WriteControls controls);
    QCoro::Task<> _newLink();
    void _render();
    // What a link's amount reads: money of a fixed link's "amount" in its
    // currency ("TZS" without one), "any_amount" for every other link.
    static QString _amount(const QJsonObject &link);

    LoadedReply _loaded;
    // The link sheet that shows: closed once the list no longer has its link.
    SheetRecord _open;
    // A link just made, shown in its sheet once the next load has answered.
    std::optional<QJsonValue> _made;

    LoadView *_body = nullptr;
    QVBoxLayout *_column = nullptr;
    QWidget *_list = nullptr;
    FloatingButton *_newButton = nullptr;
};

} // namespace velmora

#pragma once

#include "ui/common/list_page.h"

#include <QJsonObject>
#include <QString>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <optional>

class QVBoxLayout;

namespace velmora {

class Busy;
class FloatingButton;
class SheetHandle;
class LoadView;

// The business's payment links with their payment counts: a table in the
// desktop shell, cards otherwise. A link opens its sheet with the QR code to
// share, copy or open and, for a member who may, to delete it; "new_link"
// makes one and then shows the new link's sheet. No toast after a creation.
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
    // Of loads that overlap, the newest one's answer is shown.
    QCoro::Task<> _load();
    // Opens the link's sheet.
    QCoro::Task<> _show(QJsonObject link);
    // Asks over the link's sheet, then deletes the link and closes the sheet.
    QCoro::Task<> _delete(SheetHandle sheet, QJsonObject link);
    QCoro::Task<> _newLink();
    void _render();
    // What a link's amount reads: money of a fixed link's "amount" in its
    // currency ("TZS" without one), "any_amount" for every other link.
    static QString _amount(const QJsonObject &link);

    LoadedReply _loaded;
    Busy *_deleting = nullptr; // one posting action at a time

    LoadView *_body = nullptr;
    QVBoxLayout *_column = nullptr;
    QWidget *_list = nullptr;
    FloatingButton *_newButton = nullptr;
};

} // namespace velmora

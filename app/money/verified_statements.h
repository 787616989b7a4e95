#pragma once

#include "ui/common/form_save.h"
#include "ui/common/load_view.h"

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QPushButton;
class QVBoxLayout;

namespace velmora {

class Busy;
class MonthField;
class TextField;

// The link of a verified statement as shown: without its leading "http://"
// or "https://".
QString shownLink(const QString &link);

// Verified statements for a bank: the member picks a range of months (the
// six newest by default) and an optional note, the service makes a code and
// a link that show the statement on its own site; earlier codes are listed
// with how often they were opened, a valid one can be stopped or shown
// again with its QR.
class VerifiedStatementsScreen : public QWidget {
    Q_OBJECT

public:
    explicit VerifiedStatementsScreen(QWidget *parent = nullptr);
    ~VerifiedStatementsScreen() override;

    std::optional<QString> from() const { return _from; }
    std::optional<QString> to() const { return _to; }

protected:
    void changeEvent(QEvent *event) override;

private:
    // Of loads that overlap, the newest one's answer is shown; stops run unguarded.
    // Whether it answered (also when overtaken or gone).
    QCoro::Task<bool> _load();
    // The load after a code was known made or a write's outcome settled,
    // Make held until it answered.
    QCoro::Task<> _make();
    QCoro::Task<> _stop(QJsonObject check);
    void _showCheck(const QJsonObject &check);
    // A month drop-down under the text of `labelKey`; a member's choice goes to `onChange`.
    MonthField *_monthField(const QString &labelKey, std::function<void(const QString &)> onChange);
    void _render();

    QList<QJsonObject> _months;
    QList<QJsonObject> _checks;
    // The code a make was answered with, opened once the page shows it.
    std::optional<QJsonObject> _made;
    std::optional<QString> _from;
    std::optional<QString> _to;
    std::optional<QString> _error;
    LoadOrder _order;
    Busy *_busy = nullptr;
    WriteControls _controls;
    // The Stop of each code shown, by its code.
    QHash<QString, WriteControls> _stopControls;

    LoadView *_body = nullptr;
    MonthField *_fromField = nullptr;
    MonthField *_toField = nullptr;
    TextField *_note = nullptr;
    QPushButton *_makeButton = nullptr;
    QWidget *_codes = nullptr;
    QVBoxLayout *_codeList = nullptr;
};

} // namespace velmora

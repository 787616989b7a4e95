#pragma once

#include "ui/common/form_save.h"
#include "ui/common/sheet.h"

#include <QPointer>
#include <QString>
#include <QWidget>

class QLabel;

namespace velmora {

class Busy;
class ChoiceChips;
class SegmentedBar;
class TextField;

// The sheet that makes a payment link: what it is for, its type (a fixed
// amount, a range or any amount) with the amount fields of that type, and
// how long it works. It checks nothing: "make_link" posts every field, the
// hidden ones as typed too, and closes the sheet with the whole reply; a
// refusal shows in red inside it, every field kept.
class NewLinkSheet : public QWidget {
    Q_OBJECT

public:
    // `minimum` is only shown, under the fixed amount.
    // `view`: the links, which show the link made.
    NewLinkSheet(SheetHandle handle, double minimum, QObject *view, QWidget *parent = nullptr);

    QString type() const { return _type; }
    QString expiry() const { return _expiry; }

protected:
    void changeEvent(QEvent *event) override;

private:
    void _save();
    void _render();

    SheetHandle _handle;
    double _minimum;
    QString _type = QStringLiteral("fixed");
    QString _expiry = QStringLiteral("7");

    Busy *_busy = nullptr;
    WriteControls _controls;
    QPointer<QObject> _view;
    TextField *_whatFor = nullptr;
    SegmentedBar *_types = nullptr;
    QWidget *_fixed = nullptr;
    QWidget *_range = nullptr;
    QLabel *_anyAmount = nullptr;
    TextField *_amount = nullptr;
    QLabel *_minimumLine = nullptr;
    TextField *_from = nullptr;
    TextField *_to = nullptr;
    ChoiceChips *_expiries = nullptr;
    QLabel *_errorLine = nullptr;
};

} // namespace velmora

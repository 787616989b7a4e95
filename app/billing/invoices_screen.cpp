/*
 * Fills the ChipListPage base with the invoice parts: the rows model, the list widget for the
 * current shell, the three figure cards, opening an invoice and writing a new one. Each figure is
 * a FitLabel value inside a Stat card, found again by its "stat" property when the figures arrive.
 * _takeItems refills InvoiceRows, which both the wide table and the narrow cards read. _detail
 * maps a row to an InvoiceScreen by its id.
 */
#include "billing/invoices_screen.h"

#include "billing/invoice_rows.h"
#include "billing/invoice_screen.h"
#include "billing/new_invoice_screen.h"
#include "core/formats.h"
#include "core/json_fields.h"
#include "ui/common/bind_text.h"
#include "ui/common/desk.h"
#include "ui/common/desk_model_table.h"
#include "ui/common/fonts.h"
#include "ui/common/form_save.h"
#include "ui/common/model_card.h"
#include "ui/common/page_value.h"
#include "ui/common/theme.h"
#include "ui/common/toast.h"
#include "ui/common/ui_text.h"
#include "ui/common/wait.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace velmora {

namespace {

// The minimum for a new invoice when no reply has come yet or the reply has no "minimum".
constexpr double kDefaultMinimum = 1000;

// A figure's value in size 15, drawn smaller when the card is too narrow for it.
class FitLabel : public QWidget {
public:
    explicit FitLabel(QWidget *parent) : QWidget(parent)
    {
        // An ignored width lets the layout give the label less than its text needs; paintEvent
        // then shrinks the font.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        setFixedHeight(QFontMetrics(_font()).height());
    }

    void setText(const QString &text)
    {
        _text = text;
        // The text is painted by hand rather than by a QLabel, so the accessible name carries it.
        setAccessibleName(text);
        update();
    }
    QString text() const { return _text; }
    void setColour(const QColor &colour)
    {
        _colour = colour;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        QFont font = _font();
        const int wide = QFontMetrics(font).horizontalAdvance(_text);
        // Shrinks the pixel size in proportion, never below 8. A text 150 px wide in a 100 px
        // label goes from 15 to 10 px.
        if (wide > width() && wide > 0)
            font.setPixelSize(qMax(8, int(font.pixelSize() * qreal(width()) / wide)));
        painter.setFont(font);
        // An invalid colour, which is present's default, falls back to the theme's text colour.
        painter.setPen(_colour.isValid() ? _colour : currentColors().text);
        painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, _text);
    }

private:
    static QFont _font()
    {
        QFont font = bodyFont(15, QFont::ExtraBold);
        // Set in pixels so that font.pixelSize() in paintEvent returns a size to scale rather than
        // -1.
        font.setPixelSize(15);
        return font;
    }

    QString _text;
    QColor _colour;
};

// One of the three figures: its label, its value and a second line (a blank
// without one, so that the cards keep one height).
class Stat : public QFrame {
public:
    Stat(const QString &name, const QString &labelKey, QWidget *parent) : QFrame(parent)
    {
        setObjectName(QStringLiteral("card"));
        // _showFigures finds the card by this property.
        setProperty("stat", name);
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(14, 12, 14, 12);
        column->setSpacing(4);
        _label = new QLabel(this);
        _label->setObjectName(QStringLiteral("label"));
        _label->setTextFormat(Qt::PlainText);
        _label->setFont(bodyFont(11.5));
        // An ignored width keeps a long label from widening its card past its share.
        _label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        setMuted(_label);
        bindText(_label, labelKey);
        column->addWidget(_label);
        _value = new FitLabel(this);
        column->addWidget(_value);
        _below = new QLabel(this);
        _below->setObjectName(QStringLiteral("below"));
        _below->setTextFormat(Qt::PlainText);
        _below->setFont(bodyFont(12));
        setMuted(_below);
        column->addWidget(_below);
    }

    void present(const QString &value, const QString &below, const QColor &colour = {})
    {
        _value->setText(value);
        _value->setColour(colour);
        // A single space keeps the second line's height when there is nothing to show.
        _below->setText(below.isEmpty() ? QStringLiteral(" ") : below);
    }

    QString value() const { return _value->text(); }
    QString below() const { return _below->text(); }

private:
    QLabel *_label = nullptr;
    FitLabel *_value = nullptr;
    QLabel *_below = nullptr;
};

QList<ChoiceChips::Choice> filters()
{
    QList<ChoiceChips::Choice> out;
    // Each choice pairs the filter key with the wording key "inv_" plus that key, as in "overdue"
    // and "inv_overdue".
    for (const char *filter : {"open", "overdue", "paid", "cancelled", "all"})
        out.append({QString::fromLatin1(filter), QStringLiteral("inv_") + QLatin1String(filter)});
    return out;
}

} // namespace

InvoicesScreen::InvoicesScreen(QWidget *parent)
    : ChipListPage({QStringLiteral("invoices"), QStringLiteral("invoiceList"), QStringLiteral("invoices?status="),
                    QStringLiteral("new_invoice"), 14},
                   filters(), QStringLiteral("open"), parent)
{
    setObjectName(QStringLiteral("invoicesScreen"));
    _rows = new InvoiceRows(this);

    QWidget *content = column()->parentWidget();
    auto *stats = new QHBoxLayout;
    // Spacing is wider in the desktop shell.
    stats->setSpacing(Desk::wide ? 12 : 8);
    stats->addWidget(new Stat(QStringLiteral("unpaid"), QStringLiteral("unpaid"), content), 1);
    stats->addWidget(new Stat(QStringLiteral("overdue"), QStringLiteral("overdue"), content), 1);
    stats->addWidget(new Stat(QStringLiteral("paid_this_month"), QStringLiteral("paid_this_month"), content), 1);
    column()->addLayout(stats);
    start();
}

InvoicesScreen::~InvoicesScreen() = default;

QWidget *InvoicesScreen::_makeList(std::function<void(int)> open)
{
    // The desktop shell gets a five-column table, and a narrow one gets cards painted by
    // InvoiceCardPainter; both read the same InvoiceRows.
    if (Desk::wide) {
        const auto t = [](const char *key) { return uiText(QLatin1String(key)); };
        return new DeskModelTable({{t("invoice_number"), 13}, {t("customer"), 24}, {t("due"), 15},
                                   {t("total"), 15, true, true}, {t("status"), 13, false, true}},
                                  _rows, std::move(open), t("no_invoices"));
    }
    return new ModelCard(_rows, new InvoiceCardPainter, std::move(open), QStringLiteral("no_invoices"),
                         QStringLiteral("noInvoices"), 16);
}

void InvoicesScreen::_takeItems(const QList<QJsonObject> &items)
{
    _rows->setItems(items);
}

QCoro::Task<> InvoicesScreen::_create()
{
    // Taken from the last list reply when there is one.
    const double minimum = reply() ? fieldNumber(*reply(), "minimum", kDefaultMinimum) : kDefaultMinimum;
    // closed is empty when this screen is gone before the form returns.
    const auto closed = co_await whileAlive(this, pushForValue(this, new NewInvoiceScreen(minimum, this)));
    // Back from the form gives nothing: no message, no reload.
    if (!closed || !savedReply(this, *closed))
        co_return;
    // A new invoice is open: the list shows it under a chip that holds it,
    // also when no answer came and the member looks for it there (under
    // those two the writes have loaded it again already, as the create's view).
    if (filter() != QLatin1String("open") && filter() != QLatin1String("all"))
        showFilter(QStringLiteral("open"));
}

QWidget *InvoicesScreen::_detail(int row)
{
    // The row's id opens its invoice.
    return new InvoiceScreen(_rows->id(row));
}

void InvoicesScreen::_showFigures(const QJsonObject &stats)
{
    // Looks up a card by its "stat" property; the constructor made one for each of the three names
    // used below.
    const auto stat = [this](const char *name) {
        for (Stat *card : findChildren<Stat *>())
            if (card->property("stat").toString() == QLatin1String(name))
                return card;
        return static_cast<Stat *>(nullptr);
    };
    // The unpaid card shows the open balance over the number of open invoices.
    stat("unpaid")->present(money(fieldNumber(stats, "open_balance")), QString::number(fieldCount(stats, "open_count")));
    // Overdue is drawn in the failed colour.
    stat("overdue")->present(money(fieldNumber(stats, "overdue_balance")),
                          QString::number(fieldCount(stats, "overdue_count")), QColor::fromRgb(StatusColors::failed));
    // There is no second line here: present turns the empty text into a blank, so this card keeps
    // the others' height.
    stat("paid_this_month")->present(money(fieldNumber(stats, "paid_month")), QString(),
                                  QColor::fromRgb(StatusColors::done));
}

} // namespace velmora

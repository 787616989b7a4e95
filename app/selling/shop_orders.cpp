#include "selling/shop_orders.h"

#include "core/formats.h"
#include "core/json_fields.h"
#include "core/translations.h"
#include "ui/common/flow_layout.h"
#include "ui/common/fonts.h"
#include "ui/common/icons.h"
#include "ui/common/info_line.h"
#include "ui/common/links.h"
#include "ui/common/pill.h"
#include "ui/common/theme.h"
#include "ui/common/ui_text.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace velmora {

namespace {

QLabel *plain(const QString &text, const QFont &font, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    return label;
}

// A text button with its icon in the colour of its label.
QPushButton *actionButton(const QString &name, const QString &text, const QString &iconName, TextTone tone,
                          QWidget *parent)
{
    auto *button = new QPushButton(QString(text).replace(QLatin1Char('&'), QStringLiteral("&&")), parent);
    button->setObjectName(name);
    button->setCursor(Qt::PointingHandCursor);
    button->setAutoDefault(false);
    setButtonKind(button, ButtonKind::text);
    setTextTone(button, tone);
    const QColor colour = tone == TextTone::done     ? QColor::fromRgb(StatusColors::done)
                          : tone == TextTone::failed ? QColor::fromRgb(StatusColors::failed)
                                                     : currentColors().primary;
    button->setIcon(icon(iconName, 18, colour));
    button->setIconSize(QSize(18, 18));
    return button;
}

// The items of an order in a box tinted blue: one line each, the text at
// the start (wrapping) and the amount at the end. Painted, not made of
// labels: a list holds a card like this for every order.
class ItemLines : public QWidget {
public:
    ItemLines(QList<std::pair<QString, QString>> lines, QWidget *parent)
        : QWidget(parent), _lines(std::move(lines)), _font(bodyFont(13.5)), _bold(bodyFont(13.5, QFont::DemiBold))
    {
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
        QStringList texts;
        for (const auto &[text, amount] : std::as_const(_lines))
            texts << text + QLatin1Char(' ') + amount;
        setAccessibleName(texts.join(QLatin1Char('\n')));
    }

    QStringList texts() const
    {
        QStringList out;
        for (const auto &[text, amount] : _lines)
            out << text << amount;
        return out;
    }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override
    {
        int height = 2 * kDown;
        for (qsizetype i = 0; i < _lines.size(); ++i)
            height += _lineBox(i, width).height() + (i > 0 ? kGap : 0);
        return height;
    }
    QSize sizeHint() const override { return QSize(240, heightForWidth(240)); }
    QSize minimumSizeHint() const override { return QSize(120, heightForWidth(120)); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor tint = QColor::fromRgb(BrandColors::blue);
        tint.setAlphaF(0.06);
        painter.setPen(Qt::NoPen);
        painter.setBrush(tint);
        painter.drawRoundedRect(QRectF(rect()), 10, 10);
        painter.setPen(currentColors().text);
        int top = kDown;
        for (qsizetype i = 0; i < _lines.size(); ++i) {
            const QRect box = _lineBox(i, width());
            const int amountWidth = QFontMetrics(_bold).horizontalAdvance(_lines.at(i).second);
            painter.setFont(_font);
            painter.drawText(QRect(kAcross, top, box.width(), box.height()), Qt::AlignLeft | Qt::TextWordWrap,
                             _lines.at(i).first);
            painter.setFont(_bold);
            painter.drawText(QRect(width() - kAcross - amountWidth, top, amountWidth, QFontMetrics(_bold).height()),
                             Qt::AlignRight, _lines.at(i).second);
            top += box.height() + kGap;
        }
    }

private:
    static constexpr int kAcross = 12;
    static constexpr int kDown = 10;
    static constexpr int kGap = 6;

    // Where the text of line `index` goes at `width`: the room the amount leaves.
    QRect _lineBox(qsizetype index, int width) const
    {
        const QFontMetrics metrics(_font);
        const int amountWidth = QFontMetrics(_bold).horizontalAdvance(_lines.at(index).second);
        const int room = qMax(40, width - 2 * kAcross - amountWidth - 12);
        const QRect text = metrics.boundingRect(QRect(0, 0, room, 100000), Qt::AlignLeft | Qt::TextWordWrap,
                                                _lines.at(index).first);
        return QRect(0, 0, room, qMax(text.height(), QFontMetrics(_bold).height()));
    }

    QList<std::pair<QString, QString>> _lines;
    QFont _font;
    QFont _bold;
};

} // namespace

QColor orderColour(const QString &status)
{
    if (status == QLatin1String("paid"))
        return QColor::fromRgb(StatusColors::progress);
    if (status == QLatin1String("fulfilled"))
        return QColor::fromRgb(StatusColors::done);
    if (status == QLatin1String("pending"))
        return QColor::fromRgb(StatusColors::waiting);
    return QColor::fromRgb(StatusColors::cancelled);
}

QString dialLink(const QString &phone)
{
    QString digits;
    for (const QChar c : phone)
        if (!c.isSpace())
            digits += c;
    return QStringLiteral("tel:") + digits;
}

QString orderGreeting(const QJsonObject &order, const QString &businessName)
{
    return QStringLiteral("Habari ") + fieldText(order, "customer_name") + QStringLiteral(", kuhusu oda yako ") +
           fieldText(order, "code") + QStringLiteral(" kutoka ") + businessName + QLatin1Char(':');
}

OrderCard::OrderCard(const QJsonObject &order, bool canManage, const QString &businessName,
                     std::function<void(QString)> act, QWidget *parent)
    : QFrame(parent)
{
    const auto t = [](const char *key) { return uiText(QLatin1String(key)); };
    setObjectName(QStringLiteral("card"));
    setProperty("order", fieldId(order, "id"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(14, 14, 14, 10);
    column->setSpacing(10);

    const QString status = fieldText(order, "status");
    auto *top = new QHBoxLayout;
    top->setSpacing(12);
    auto *start = new QVBoxLayout;
    start->setSpacing(4);
    QLabel *code = plain(fieldText(order, "code"), bodyFont(15, QFont::ExtraBold), this);
    code->setObjectName(QStringLiteral("code"));
    start->addWidget(code);
    QLabel *time = plain(when(uiLang(), fieldText(order, "created_at")), bodyFont(12.5), this);
    setMuted(time);
    start->addWidget(time);
    start->addWidget(new Pill(fieldText(order, "status_label"), orderColour(status), this), 0, Qt::AlignLeft);
    top->addLayout(start, 1);
    auto *end = new QVBoxLayout;
    end->setSpacing(4);
    QLabel *total = plain(money(fieldNumber(order, "total")), bodyFont(16, QFont::ExtraBold), this);
    total->setObjectName(QStringLiteral("total"));
    end->addWidget(total, 0, Qt::AlignRight);
    const double count = fieldNumber(order, "item_count");
    QLabel *items = plain(count == 1 ? t("item_1") : fill(t("items_n"), {{QStringLiteral("n"), textForm(count)}}),
                          bodyFont(12), this);
    items->setObjectName(QStringLiteral("itemCount"));
    setMuted(items);
    end->addWidget(items, 0, Qt::AlignRight);
    end->addStretch(1);
    top->addLayout(end);
    column->addLayout(top);

    QList<std::pair<QString, QString>> lines;
    for (const QJsonObject &item : fieldObjects(order, "items")) {
        const double qty = fieldNumber(item, "qty");
        lines.append({textForm(qty) + QStringLiteral(" × ") + fieldText(item, "name"),
                      money(fieldNumber(item, "price") * qty)});
    }
    const double fee = fieldNumber(order, "delivery_fee");
    if (fee > 0)
        lines.append({t("delivery_fee"), money(fee)});
    auto *itemBox = new ItemLines(std::move(lines), this);
    itemBox->setObjectName(QStringLiteral("orderItems"));
    column->addWidget(itemBox);

    auto *customer = new InfoLine(t("customer"), fieldText(order, "customer_name") + QStringLiteral(" · ") +
                                                     fieldText(order, "customer_phone"), false, this);
    customer->setObjectName(QStringLiteral("customer"));
    column->addWidget(customer);
    const bool delivered = fieldText(order, "delivery") == QLatin1String("delivery");
    auto *where = delivered ? new InfoLine(t("deliver_to"), fieldText(order, "address"), false, this)
                            : new InfoLine(t("pickup"), t("customer_collects"), false, this);
    where->setObjectName(QStringLiteral("where"));
    column->addWidget(where);
    auto *note = new InfoLine(t("note"), fieldText(order, "note"), false, this);
    note->setObjectName(QStringLiteral("note"));
    column->addWidget(note);

    auto *buttons = new FlowLayout(4, 4);
    buttons->setContentsMargins(0, 0, 0, 0);
    const QString phone = fieldText(order, "customer_phone");
    QPushButton *call = actionButton(QStringLiteral("call"), t("call"), QStringLiteral("phone"), TextTone::normal, this);
    connect(call, &QPushButton::clicked, this, [this, phone] { openUri(dialLink(phone), this); });
    buttons->addWidget(call);
    const QString chat = chatLink(fieldText(order, "whatsapp"), orderGreeting(order, businessName));
    QPushButton *whatsapp = actionButton(QStringLiteral("whatsapp"), QStringLiteral("WhatsApp"), QStringLiteral("chat"),
                                         TextTone::done, this);
    connect(whatsapp, &QPushButton::clicked, this, [this, chat] { openUri(chat, this); });
    buttons->addWidget(whatsapp);
    if (canManage && status == QLatin1String("paid")) {
        QPushButton *fulfil = actionButton(QStringLiteral("fulfil"), t(delivered ? "mark_delivered" : "mark_collected"),
                                           QStringLiteral("check"), TextTone::done, this);
        connect(fulfil, &QPushButton::clicked, this, [act] { act(QStringLiteral("fulfil")); });
        buttons->addWidget(fulfil);
    }
    if (canManage && (status == QLatin1String("paid") || status == QLatin1String("pending"))) {
        QPushButton *cancel = actionButton(QStringLiteral("cancel"), t("cancel"), QStringLiteral("block"),
                                           TextTone::failed, this);
        connect(cancel, &QPushButton::clicked, this, [act] { act(QStringLiteral("cancel")); });
        buttons->addWidget(cancel);
    }
    column->addLayout(buttons);
}

QPushButton *OrderCard::button(const QString &name) const
{
    return findChild<QPushButton *>(name);
}

QStringList OrderCard::itemTexts() const
{
    auto *box = findChild<QWidget *>(QStringLiteral("orderItems"));
    return box ? static_cast<ItemLines *>(box)->texts() : QStringList();
}

} // namespace velmora

/*
 * Small shared pieces of the event pages: the colour of an event state, the sold-of-capacity text,
 * a factory for wrapping labels and card frames, a layout clear that recurses, and LinkCard.
 * LinkCard shows a link under its title and icon, with copy, view and share buttons that all act
 * on the link it holds. The single-event page and the event list both use these pieces.
 */
#include "selling/event_parts.h"

#include "core/json_fields.h"
#include "ui/common/basic_views.h"
#include "ui/common/bind_text.h"
#include "ui/common/fonts.h"
#include "ui/common/glyph_view.h"
#include "ui/common/links.h"
#include "ui/common/share.h"
#include "ui/common/theme.h"
#include "ui/common/toast.h"
#include "ui/common/ui_text.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QJsonValue>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace velmora::events {

// Only "on_sale" and "closed" get their own colours; any other state, an empty one included, falls
// to the cancelled colour.
QColor stateColor(const QString &state)
{
    if (state == QLatin1String("on_sale"))
        return QColor::fromRgb(StatusColors::done);
    if (state == QLatin1String("closed"))
        return QColor::fromRgb(StatusColors::waiting);
    return QColor::fromRgb(StatusColors::cancelled);
}

QString soldText(const QJsonObject &event)
{
    QString text = textForm(QJsonValue(fieldNumber(event, "sold")));
    const QJsonValue capacity = event.value(QStringLiteral("capacity"));
    // A capacity that is present but null counts as none, so the text reads "12" and not "12 / 0".
    if (!capacity.isUndefined() && !capacity.isNull())
        text += QStringLiteral(" / ") + textForm(QJsonValue(fieldNumber(event, "capacity")));
    return text;
}

QLabel *plainLabel(const QFont &font, QWidget *parent)
{
    return textLabel(QString(), font, parent);
}

QFrame *card(QWidget *parent)
{
    auto *frame = new QFrame(parent);
    frame->setObjectName(QStringLiteral("card"));
    return frame;
}

void clear(QLayout *layout)
{
    // Items are taken from the front until none is left. An item without a widget deletes a null
    // pointer, which does nothing, and an inner layout is emptied before its item is deleted.
    while (QLayoutItem *item = layout->takeAt(0)) {
        delete item->widget();
        if (QLayout *inner = item->layout())
            clear(inner);
        delete item;
    }
}

LinkCard::LinkCard(const QString &titleKey, QString link, const QString &iconName, QWidget *parent)
    : QFrame(parent), _link(std::move(link))
{
    setObjectName(QStringLiteral("card"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 14, 16, 12);
    column->setSpacing(8);

    auto *head = new QHBoxLayout;
    head->setSpacing(12);
    head->addWidget(new GlyphView(iconName, 24, Tone::primary, this), 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    QLabel *title = plainLabel(bodyFont(14, QFont::Bold), this);
    title->setObjectName(QStringLiteral("linkTitle"));
    bindText(title, titleKey);
    texts->addWidget(title);
    QLabel *shown = plainLabel(bodyFont(13), this);
    shown->setObjectName(QStringLiteral("linkText"));
    shown->setText(_link);
    shown->setTextInteractionFlags(Qt::TextSelectableByMouse);
    setMuted(shown);
    texts->addWidget(shown);
    head->addLayout(texts, 1);
    column->addLayout(head);

    auto *actions = new QHBoxLayout;
    actions->setSpacing(4);
    actions->addStretch(1);
    // Each button is named by its key so it can be found by object name, and it is placed after
    // the stretch, so the buttons line up on the right in the order they are made.
    const auto action = [this, actions](const char *key, const char *iconName) {
        QPushButton *button = keyButton(QLatin1String(key), ButtonKind::text, QLatin1String(iconName), this);
        button->setObjectName(QLatin1String(key));
        actions->addWidget(button);
        return button;
    };
    connect(action("copy", "content_copy"), &QPushButton::clicked, this, [this] { _copy(); });
    connect(action("view", "open_in_new"), &QPushButton::clicked, this, [this] { openInApp(_link, this); });
    connect(action("share", "share"), &QPushButton::clicked, this, [this] { shareText(this, _link); });
    column->addLayout(actions);
}

void LinkCard::_copy()
{
    // The clipboard may be absent, and then nothing is copied, but the "copied" toast still shows.
    if (QClipboard *clipboard = QGuiApplication::clipboard())
        clipboard->setText(_link);
    toast(this, uiText(QStringLiteral("copied")));
}

} // namespace velmora::events

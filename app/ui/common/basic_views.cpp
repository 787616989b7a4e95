/*
 * Small builders shared by screens: labels, buttons, card frames and scroll columns. Every label
 * here comes from textLabel, so each wraps inside long words. The key-based builders bind their
 * text through bindText, so it follows language changes.
 */
#include "ui/common/basic_views.h"

#include "ui/common/bind_text.h"
#include "ui/common/icons.h"
#include "ui/common/page_scroll.h"
#include "ui/common/wrap_label.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace velmora {

namespace {

// Edge in pixels of a keyButton's icon, used for both the glyph and setIconSize.
constexpr int kIconSize = 20;

} // namespace

QLabel *centredText(const QString &key, const QFont &font, bool muted, QWidget *parent)
{
    QLabel *label = textLabel(QString(), font, parent);
    label->setAlignment(Qt::AlignCenter);
    // An empty key leaves the label blank and unbound, so the caller can set or bind its text
    // later.
    if (!key.isEmpty())
        bindText(label, key);
    if (muted)
        setMuted(label);
    return label;
}

QLabel *keyText(const QString &key, const QFont &font, bool muted, QWidget *parent)
{
    QLabel *label = textLabel(QString(), font, parent);
    bindText(label, key);
    if (muted)
        setMuted(label);
    return label;
}

QPushButton *keyButton(const QString &key, ButtonKind kind, const QString &iconName, QWidget *parent)
{
    auto *button = new QPushButton(parent);
    bindText(button, key);
    setButtonKind(button, kind);
    if (!iconName.isEmpty()) {
        // A filled button's icon takes the theme's onPrimary colour, matching its label on the
        // filled background. Other kinds use the primary tone.
        button->setIcon(kind == ButtonKind::filled ? icon(iconName, kIconSize, currentColors().onPrimary)
                                                   : icon(iconName, kIconSize, Tone::primary));
        button->setIconSize(QSize(kIconSize, kIconSize));
    }
    return button;
}

QLabel *textLabel(const QString &text, const QFont &font, QWidget *parent, const char *name)
{
    // Inside a long word too: a name or a file name never widens its card.
    auto *label = new WrapLabel(text, parent);
    label->setFont(font);
    if (name)
        label->setObjectName(QLatin1String(name));
    return label;
}

QFrame *columnCard(QWidget *parent, const QMargins &margins, int spacing)
{
    auto *card = new QFrame(parent);
    card->setObjectName(QStringLiteral("card"));
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(margins);
    column->setSpacing(spacing);
    return card;
}

QScrollArea *scrollColumn(QWidget *content, QWidget *parent)
{
    QScrollArea *scroll = newPageScroll(QString());
    // newPageScroll is built without a parent, so the given parent is set here.
    scroll->setParent(parent);
    scroll->setWidget(content);
    return scroll;
}

} // namespace velmora

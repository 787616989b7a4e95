#include "ui/common/basic_views.h"

#include "ui/common/bind_text.h"
#include "ui/common/icons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>

namespace velmora {

namespace {

constexpr int kIconSize = 20;

} // namespace

QLabel *centredText(const QString &key, const QFont &font, bool muted, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignCenter);
    label->setFont(font);
    if (!key.isEmpty())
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
        button->setIcon(kind == ButtonKind::filled ? icon(iconName, kIconSize, currentColors().onPrimary)
                                                   : icon(iconName, kIconSize, Tone::primary));
        button->setIconSize(QSize(kIconSize, kIconSize));
    }
    return button;
}

QLabel *textLabel(const QString &text, const QFont &font, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFont(font);
    return label;
}

QHBoxLayout *shareCopyRow(QWidget *parent, std::function<void()> onShare, std::function<void()> onCopy)
{
    auto *row = new QHBoxLayout;
    row->setSpacing(10);
    auto *share = new QPushButton(parent);
    share->setObjectName(QStringLiteral("share_link"));
    share->setIcon(icon(QStringLiteral("share"), kIconSize, Tone::onPrimary)); // follows the theme
    share->setIconSize(QSize(kIconSize, kIconSize));
    bindText(share, QStringLiteral("share_link"));
    setButtonKind(share, ButtonKind::filled);
    QObject::connect(share, &QPushButton::clicked, parent, std::move(onShare));
    row->addWidget(share, 1);
    auto *copy = new QToolButton(parent);
    copy->setObjectName(QStringLiteral("copy_link"));
    copy->setFixedSize(52, 52);
    copy->setIcon(icon(QStringLiteral("content_copy"), 22, Tone::primary));
    copy->setIconSize(QSize(22, 22));
    copy->setCursor(Qt::PointingHandCursor);
    bindToolTip(copy, QStringLiteral("copy"));
    setLook(copy, QStringLiteral("tonal"));
    QObject::connect(copy, &QToolButton::clicked, parent, std::move(onCopy));
    row->addWidget(copy);
    return row;
}

QScrollArea *scrollColumn(QWidget *content, QWidget *parent)
{
    auto *scroll = new QScrollArea(parent);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(content);
    return scroll;
}

} // namespace velmora

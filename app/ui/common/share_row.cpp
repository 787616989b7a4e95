/*
 * Builds the share and copy row under a link, plus a clipboard helper that confirms with a toast.
 */
#include "ui/common/share_row.h"

#include "ui/common/bind_text.h"
#include "ui/common/icons.h"
#include "ui/common/theme.h"
#include "ui/common/toast.h"
#include "ui/common/ui_text.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPushButton>
#include <QToolButton>

namespace velmora {

QHBoxLayout *shareLinkRow(QWidget *parent, std::function<void()> onShare, std::function<void()> onCopy)
{
    // The layout is created without a parent, so the caller must add it to a layout, which then
    // owns it. The buttons belong to `parent` from the start.
    auto *row = new QHBoxLayout;
    row->setSpacing(10);
    auto *share = new QPushButton(parent);
    share->setObjectName(QStringLiteral("share_link"));
    share->setIcon(icon(QStringLiteral("share"), 20, Tone::onPrimary));
    share->setIconSize(QSize(20, 20));
    bindText(share, QStringLiteral("share_link"));
    setButtonKind(share, ButtonKind::filled);
    // With `parent` as the context, the callback stops being called once `parent` is destroyed.
    QObject::connect(share, &QPushButton::clicked, parent, std::move(onShare));
    row->addWidget(share, 1);
    auto *copy = new QToolButton(parent);
    copy->setObjectName(QStringLiteral("copy_link"));
    // The copy button is a fixed 52-pixel square, and the share button, with stretch 1, takes the
    // rest of the width.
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

void copyText(QWidget *context, const QString &text)
{
    if (QClipboard *clipboard = QGuiApplication::clipboard())
        clipboard->setText(text);
    // The toast is shown whether or not a clipboard was found.
    toast(context, uiText(QStringLiteral("copied")));
}

} // namespace velmora

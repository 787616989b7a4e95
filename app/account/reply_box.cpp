/*
 * A reply row under a thread: a plain-text box that grows with its text, next to a send button
 * that runs the owner's callback. ownTexts counts the member's own messages carrying a given text,
 * and clearIfArrived compares that count before and after a send so a sent text can be cleared.
 */
#include "account/reply_box.h"

#include "core/json_fields.h"
#include "ui/common/bind_text.h"
#include "ui/common/fonts.h"
#include "ui/common/icons.h"
#include "ui/common/line_input.h"
#include "ui/common/theme.h"
#include "ui/common/ui_text.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QToolButton>

namespace velmora {

ReplyBox::ReplyBox(QString hintKey, int maxLength, std::function<void()> onSend, QWidget *parent)
    : QWidget(parent), _hintKey(std::move(hintKey))
{
    setObjectName(QStringLiteral("replyBox"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 8, 16, 12);
    row->setSpacing(10);

    _edit = new QPlainTextEdit(this);
    _edit->setObjectName(QStringLiteral("reply"));
    _edit->setFont(bodyFont(14));
    // Tab moves focus instead of inserting a tab, so the keyboard can reach the send button.
    _edit->setTabChangesFocus(true);
    _edit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setLook(_edit, QStringLiteral("field"));
    _edit->setPlaceholderText(uiText(_hintKey));
    if (maxLength > 0) {
        // Only the limit is wanted here: the counter stays hidden.
        lengthCounter(_edit, maxLength)->hide();
    }
    growWithText(_edit, 1, 4);
    row->addWidget(_edit, 1, Qt::AlignBottom);

    _send = new QToolButton(this);
    _send->setObjectName(QStringLiteral("send"));
    _send->setIcon(icon(QStringLiteral("send"), 20, Tone::onPrimary));
    _send->setIconSize(QSize(20, 20));
    _send->setFixedSize(44, 44);
    _send->setCursor(Qt::PointingHandCursor);
    bindToolTip(_send, QStringLiteral("send"));
    setLook(_send, QStringLiteral("filledIcon"));
    // The callback is moved into the lambda; an empty function makes a press do nothing.
    connect(_send, &QToolButton::clicked, this, [onSend = std::move(onSend)] {
        if (onSend)
            onSend();
    });
    row->addWidget(_send, 0, Qt::AlignBottom);
}

QString ReplyBox::trimmedText() const
{
    return _edit->toPlainText().trimmed();
}

void ReplyBox::clear()
{
    _edit->clear();
}

void ReplyBox::clearIfArrived(const QString &sent, int before, int after)
{
    // For example, "hi" was sent with 2 matching messages, and the reload shows 3, so the box is
    // cleared if it still holds "hi". Edited text and an empty sent text are left alone.
    if (after > before && !sent.isEmpty() && trimmedText() == sent)
        clear();
}

int ownTexts(const QList<QJsonObject> &messages, const char *whoKey, const QString &who, const char *textKey,
             const QString &text)
{
    int count = 0;
    for (const QJsonObject &message : messages)
        if (fieldText(message, whoKey) == who && fieldText(message, textKey).trimmed() == text)
            ++count;
    return count;
}

void ReplyBox::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        _edit->setPlaceholderText(uiText(_hintKey));
}

} // namespace velmora

/*
 * Builds the failure view as one centred column: a stretch, the icon, the message, a muted note,
 * the retry button and a second stretch. The two equal stretches keep the group in the vertical
 * middle at any height. The note starts hidden and is shown only by the code that owns the view.
 */
#include "ui/common/load_error.h"

#include "ui/common/bind_text.h"
#include "ui/common/glyph_view.h"
#include "ui/common/theme.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace velmora {

LoadError::LoadError(QString message, std::function<void()> onRetry, QWidget *parent) : QWidget(parent)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(32, 32, 32, 32);
    column->setSpacing(0);
    column->addStretch(1);

    column->addWidget(new GlyphView(QStringLiteral("wifi_off"), 48, Tone::muted, this), 0, Qt::AlignHCenter);
    column->addSpacing(12);

    // Plain text, so a message from the service is never read as rich text or markup.
    _message = new QLabel(message, this);
    _message->setTextFormat(Qt::PlainText);
    _message->setWordWrap(true);
    _message->setAlignment(Qt::AlignCenter);
    column->addWidget(_message);
    _note = new QLabel(this);
    _note->setObjectName(QStringLiteral("viewNote"));
    _note->setTextFormat(Qt::PlainText);
    _note->setWordWrap(true);
    _note->setAlignment(Qt::AlignCenter);
    setMuted(_note);
    // The note stays hidden until a caller fills it through noteLabel, as LoadView::followWrite
    // does.
    _note->hide();
    column->addSpacing(8);
    column->addWidget(_note);
    column->addSpacing(16);

    _retry = new QPushButton(this);
    bindText(_retry, QStringLiteral("try_again"));
    setButtonKind(_retry, ButtonKind::outlined);
    // An empty `onRetry` leaves the button doing nothing; LoadView passes one and connects its own
    // handler to the button instead.
    connect(_retry, &QPushButton::clicked, this, [action = std::move(onRetry)] {
        if (action)
            action();
    });
    column->addWidget(_retry, 0, Qt::AlignHCenter);
    column->addStretch(1);
}

void LoadError::setMessage(const QString &message)
{
    _message->setText(message);
}

} // namespace velmora

#include "ui/common/line_input.h"

#include "ui/common/fonts.h"
#include "ui/common/theme.h"

#include <QAbstractTextDocumentLayout>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTextCursor>
#include <QValidator>

namespace velmora {

namespace {

// Keeps the digits of whatever is entered: the line edit takes a text the
// validator changed as it was left, so a paste is filtered rather than refused.
class DigitsValidator : public QValidator {
public:
    using QValidator::QValidator;

    State validate(QString &input, int &pos) const override
    {
        QString digits;
        digits.reserve(input.size());
        int cursor = 0;
        for (qsizetype i = 0; i < input.size(); ++i) {
            const QChar c = input.at(i);
            if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
                digits += c;
                if (i < pos)
                    ++cursor;
            }
        }
        input = digits;
        pos = cursor;
        return Acceptable;
    }
};

// The prefix label, kept at the start of the field's text area.
class Prefix : public QLabel {
public:
    Prefix(const QString &text, QLineEdit *edit) : QLabel(text, edit), _edit(edit)
    {
        setObjectName(QStringLiteral("prefix"));
        setTextFormat(Qt::PlainText);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setMuted(this);
        edit->installEventFilter(this);
        _place();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == _edit && (event->type() == QEvent::Resize || event->type() == QEvent::Polish ||
                                 event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange))
            _place();
        return false;
    }

private:
    void _place()
    {
        setFont(_edit->font());
        const int width = fontMetrics().horizontalAdvance(text());
        _edit->setTextMargins(width, 0, 0, 0);
        QStyleOptionFrame option;
        option.initFrom(_edit);
        option.rect = _edit->rect();
        option.lineWidth = _edit->hasFrame() ? _edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, _edit) : 0;
        const QRect contents = _edit->style()->subElementRect(QStyle::SE_LineEditContents, &option, _edit);
        setGeometry(contents.left(), contents.top(), width, contents.height());
        setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    }

    QLineEdit *_edit;
};

// Sets its box's height from the lines its text takes; a child of the box.
class Grower : public QObject {
public:
    Grower(QPlainTextEdit *edit, int minLines, int maxLines)
        : QObject(edit), _edit(edit), _min(qMax(1, minLines)), _max(qMax(_min, maxLines))
    {
        connect(edit->document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
                [this] { _fit(); });
        edit->installEventFilter(this);
        _fit();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The frame the style sheet gives the box is known once it is polished and shown.
        const QEvent::Type type = event->type();
        if ((type == QEvent::Show || type == QEvent::StyleChange || type == QEvent::FontChange) && watched == _edit)
            _fit();
        return false;
    }

private:
    void _fit()
    {
        // A plain text's layout measures the document in lines.
        const int shown = int(_edit->document()->documentLayout()->documentSize().height());
        const int lines = qBound(_min, shown, _max);
        const int frame = 2 * _edit->frameWidth();
        const int inside = int(2 * _edit->document()->documentMargin());
        // No scroll bar while the whole text shows; a line's leading can take
        // a pixel more than the font's spacing, hence the slack.
        _edit->setVerticalScrollBarPolicy(shown <= _max ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
        _edit->setFixedHeight(lines * _edit->fontMetrics().lineSpacing() + inside + frame + 2);
    }

    QPlainTextEdit *_edit;
    int _min;
    int _max;
};

QLabel *newCounter(QWidget *parent)
{
    auto *counter = new QLabel(parent);
    counter->setObjectName(QStringLiteral("counter"));
    counter->setTextFormat(Qt::PlainText);
    counter->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    counter->setFont(bodyFont(12));
    setMuted(counter);
    return counter;
}

QString counted(qsizetype length, int max)
{
    return QString::number(length) + QLatin1Char('/') + QString::number(max);
}

} // namespace

void digitsOnly(QLineEdit *edit)
{
    if (!edit)
        return;
    edit->setValidator(new DigitsValidator(edit));
    edit->setInputMethodHints(edit->inputMethodHints() | Qt::ImhDigitsOnly);
}

void setPrefix(QLineEdit *edit, const QString &prefix)
{
    if (!edit)
        return;
    if (auto *old = edit->findChild<QLabel *>(QStringLiteral("prefix"), Qt::FindDirectChildrenOnly))
        delete old;
    new Prefix(prefix, edit);
}

void moneyInput(QLineEdit *edit)
{
    digitsOnly(edit);
    setPrefix(edit, QStringLiteral("TSh "));
    edit->setInputMethodHints(Qt::ImhDigitsOnly);
}

QLabel *lengthCounter(QLineEdit *edit, int max)
{
    if (!edit)
        return nullptr;
    edit->setMaxLength(max);
    QLabel *counter = newCounter(edit->parentWidget());
    const auto follow = [counter, edit, max] { counter->setText(counted(edit->text().size(), max)); };
    QObject::connect(edit, &QLineEdit::textChanged, counter, follow);
    follow();
    return counter;
}

QLabel *lengthCounter(QPlainTextEdit *edit, int max)
{
    if (!edit)
        return nullptr;
    QLabel *counter = newCounter(edit->parentWidget());
    const auto follow = [counter, edit, max] {
        const QString text = edit->toPlainText();
        if (text.size() > max) {
            // Typed or pasted past the limit: the end beyond it is dropped.
            QTextCursor cursor(edit->document());
            cursor.setPosition(max);
            cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
            cursor.removeSelectedText();
            return; // the removal comes back here with the text held to `max`
        }
        counter->setText(counted(text.size(), max));
    };
    QObject::connect(edit, &QPlainTextEdit::textChanged, counter, follow);
    follow();
    return counter;
}

void growWithText(QPlainTextEdit *edit, int minLines, int maxLines)
{
    if (edit)
        new Grower(edit, minLines, maxLines);
}

} // namespace velmora

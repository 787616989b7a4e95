#include "ui/common/line_input.h"

#include "ui/common/field_prefix.h"
#include "ui/common/fonts.h"
#include "ui/common/text_field.h"
#include "ui/common/theme.h"
#include "ui/common/ui_text.h"

#include <QAbstractTextDocumentLayout>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTimer>
#include <QToolTip>
#include <QValidator>

namespace velmora {

namespace {

constexpr int kMostDigits = 12;

// Shows the error `key` for `edit`: under it when it is a TextField's, as a
// tooltip otherwise.
void showDigitsError(QLineEdit *edit, const QString &key)
{
    if (auto *field = qobject_cast<TextField *>(edit->parentWidget()))
        field->setErrorKey(key);
    else
        QToolTip::showText(edit->mapToGlobal(QPoint(0, edit->height())), uiText(key), edit);
}

bool allDigits(QStringView text)
{
    for (const QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

// What the field holds: digits alone, at most kMostDigits. An edit that
// breaks it is read by what it put in, against the field as it was before:
// a typed key that is no digit is refused; a longer text (a paste, a drop, an
// input method's text) goes in as pastedNumber reads it, or is refused with
// the field's error.
class DigitsValidator : public QValidator {
public:
    DigitsValidator(QLineEdit *edit, bool money) : QValidator(edit), _edit(edit), _money(money)
    {
        const auto note = [this] { _note(); };
        connect(edit, &QLineEdit::textChanged, this, note);
        connect(edit, &QLineEdit::cursorPositionChanged, this, note);
        connect(edit, &QLineEdit::selectionChanged, this, note);
        _note();
    }

    State validate(QString &input, int &pos) const override
    {
        if (input.size() <= kMostDigits && allDigits(input))
            return Acceptable;
        // The edit replaced the selection (or nothing, at the cursor) by the text put in.
        const qsizetype kept = _before.size() - _replaced;
        const qsizetype added = input.size() - kept;
        if (added <= 0 || QStringView(input).left(_start) != QStringView(_before).left(_start) ||
            QStringView(input).mid(_start + added) != QStringView(_before).mid(_start + _replaced))
            return Invalid;
        if (added == 1)
            return Invalid; // a key
        const std::optional<QString> digits = pastedNumber(input.mid(_start, added), _money);
        if (!digits) {
            _refuse(_money ? QStringLiteral("amount_whole") : QStringLiteral("number_whole"));
            return Invalid;
        }
        if (kept + digits->size() > kMostDigits) {
            _refuse(QStringLiteral("digits_most"));
            return Invalid;
        }
        input = _before.left(_start) + *digits + _before.mid(_start + _replaced);
        pos = int(_start + digits->size());
        return Acceptable;
    }

private:
    void _note()
    {
        _before = _edit->text();
        _start = _edit->hasSelectedText() ? _edit->selectionStart() : _edit->cursorPosition();
        _replaced = _edit->hasSelectedText() ? _edit->selectedText().size() : 0;
    }

    void _refuse(const QString &key) const
    {
        // After the edit is undone, which would clear an error shown now.
        QTimer::singleShot(0, _edit, [edit = _edit, key] { showDigitsError(edit, key); });
    }

    QLineEdit *_edit;
    bool _money;
    QString _before;
    qsizetype _start = 0;
    qsizetype _replaced = 0;
};

// Digits shown grouped: the edit's text is read against the text before it
// (validate runs before the field takes it), so what a paste put in is known.
class GroupedValidator : public QValidator {
public:
    GroupedValidator(QLineEdit *edit, std::function<QString(const QString &)> group)
        : QValidator(edit), _edit(edit), _group(std::move(group)), _before(edit->text())
    {
        connect(edit, &QLineEdit::textChanged, this, [this](const QString &text) { _before = text; });
    }

    State validate(QString &input, int &pos) const override
    {
        if (input == _before)
            return Acceptable;
        // What the edit put in: the input less the start and end it shares with the text before.
        qsizetype start = 0;
        while (start < _before.size() && start < input.size() && _before.at(start) == input.at(start))
            ++start;
        qsizetype end = 0;
        while (end < _before.size() - start && end < input.size() - start &&
               _before.at(_before.size() - 1 - end) == input.at(input.size() - 1 - end))
            ++end;
        const QString put = input.mid(start, input.size() - start - end);
        QString digits;
        if (put.size() <= 1) {
            digits = digitsOf(input);
            if (digits.size() > kMostDigits)
                return Invalid; // a 13th digit typed
        } else {
            const std::optional<QString> pasted = pastedNumber(put, true);
            digits = digitsOf(QStringView(_before).left(start)) + pasted.value_or(QString()) +
                     digitsOf(QStringView(_before).mid(_before.size() - end));
            if (!pasted || digits.size() > kMostDigits) {
                const QString key = pasted ? QStringLiteral("digits_most") : QStringLiteral("amount_whole");
                QTimer::singleShot(0, _edit, [edit = _edit, key] { showDigitsError(edit, key); });
                return Invalid;
            }
        }
        input = _group(digits);
        pos = int(input.size());
        return Acceptable;
    }

private:
    static QString digitsOf(QStringView text)
    {
        QString digits;
        for (const QChar c : text)
            if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
                digits += c;
        return digits;
    }

    QLineEdit *_edit;
    std::function<QString(const QString &)> _group;
    QString _before;
};

void digitEntry(QLineEdit *edit, bool money)
{
    if (!edit)
        return;
    edit->setValidator(new DigitsValidator(edit, money));
    edit->setInputMethodHints(edit->inputMethodHints() | Qt::ImhDigitsOnly);
}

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

std::optional<QString> pastedNumber(const QString &text, bool money)
{
    QString rest = text.trimmed();
    if (money && rest.startsWith(QLatin1String("TSh"), Qt::CaseInsensitive))
        rest = rest.mid(3);
    QString number;
    number.reserve(rest.size());
    for (const QChar c : std::as_const(rest))
        if (!c.isSpace() && c != QLatin1Char(','))
            number += c;
    const qsizetype point = number.indexOf(QLatin1Char('.'));
    if (point >= 0) {
        const QStringView decimals = QStringView(number).mid(point + 1);
        for (const QChar c : decimals)
            if (c != QLatin1Char('0'))
                return std::nullopt;
        number.truncate(point);
    }
    if (number.isEmpty() || !allDigits(number))
        return std::nullopt;
    return number;
}

void groupedAmount(QLineEdit *edit, std::function<QString(const QString &digits)> group)
{
    if (edit)
        edit->setValidator(new GroupedValidator(edit, std::move(group)));
}

void digitsOnly(QLineEdit *edit)
{
    digitEntry(edit, false);
}

void amountDigits(QLineEdit *edit)
{
    digitEntry(edit, true);
}

void moneyInput(QLineEdit *edit)
{
    amountDigits(edit);
    setFieldPrefix(edit, QStringLiteral("TSh "));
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

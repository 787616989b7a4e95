#include "ui/common/line_input.h"

#include "ui/common/field_prefix.h"
#include "ui/common/fonts.h"
#include "ui/common/text_field.h"
#include "ui/common/theme.h"
#include "ui/common/ui_text.h"

#include <QAbstractTextDocumentLayout>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QTextCursor>
#include <QTimer>
#include <QToolTip>
#include <QValidator>

#include <utility>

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

qsizetype digitCount(QStringView text)
{
    qsizetype count = 0;
    for (const QChar c : text)
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            ++count;
    return count;
}

bool isModifier(int key)
{
    return key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Alt || key == Qt::Key_Meta ||
           key == Qt::Key_AltGr || key == Qt::Key_CapsLock || key == Qt::Key_NumLock;
}

// The keys typed into a field of digits, read before the field takes them (a
// validator cannot tell a key from a one-character paste). A point, or a comma
// that cannot be grouping, starts a decimal part: the field's error shows at
// once and stays while the digits typed straight after it are kept out, so
// "12.50" leaves 12 and the error, never 1250. In a field of shillings a comma
// after the first one to three digits, or three digits after the last such
// comma, groups them and goes unseen ("12,500" gives 12500); in a field of
// whole numbers every comma starts a decimal part ("2,5" is no 25). Any other
// edit, a click or leaving the field ends the decimal part.
class TypedKeys : public QObject {
public:
    TypedKeys(QLineEdit *edit, bool money)
        : QObject(edit), _edit(edit), _money(money),
          _error(money ? QStringLiteral("amount_whole") : QStringLiteral("number_whole"))
    {
        edit->installEventFilter(this);
        connect(edit, &QLineEdit::textChanged, this, [this] {
            if (!std::exchange(_digitKey, false))
                _reset();
        });
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != _edit)
            return false;
        // The field is not touched otherwise: it loses the focus while it is destroyed.
        switch (event->type()) {
        case QEvent::KeyPress:
            return !_edit->isReadOnly() && _key(*static_cast<QKeyEvent *>(event));
        case QEvent::MouseButtonPress:
        case QEvent::FocusOut:
        case QEvent::InputMethod:
            _reset();
            break;
        default:
            break;
        }
        return false;
    }

private:
    bool _key(const QKeyEvent &event)
    {
        _digitKey = false;
        const QString text = event.text();
        const bool command = event.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
        if (text.size() != 1 || !text.at(0).isPrint() || command) {
            if (!isModifier(event.key()))
                _reset(); // Backspace, an arrow, Enter, a shortcut
            return false;
        }
        const QChar c = text.at(0);
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
            if (_decimals) {
                showDigitsError(_edit, _error);
                return true;
            }
            // The field takes the key before the timer runs.
            _digitKey = true;
            QTimer::singleShot(0, this, [this] { _digitKey = false; });
            return false;
        }
        if (c != QLatin1Char('.') && c != QLatin1Char(','))
            return false; // the validator refuses it
        const qsizetype start = _edit->hasSelectedText() ? _edit->selectionStart() : _edit->cursorPosition();
        const qsizetype before = digitCount(QStringView(_edit->text()).left(start));
        const bool groups = _groupAt < 0 ? before >= 1 && before <= 3 : before - _groupAt == 3;
        if (c == QLatin1Char(',') && _money && !_decimals && groups) {
            _groupAt = before;
            return true;
        }
        _decimals = true;
        showDigitsError(_edit, _error);
        return true;
    }

    void _reset()
    {
        _decimals = false;
        _groupAt = -1;
    }

    QLineEdit *_edit;
    bool _money;
    QString _error;
    bool _decimals = false; // a decimal part was typed and is being kept out
    qsizetype _groupAt = -1; // the digits before the last grouping comma typed
    bool _digitKey = false;  // a digit key is on its way into the field
};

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
    new TypedKeys(edit, money);
    edit->setInputMethodHints(edit->inputMethodHints() | Qt::ImhDigitsOnly);
}

// Keeps blanks out of the text, wherever they come from.
class NoBlanks : public QValidator {
public:
    using QValidator::QValidator;

    State validate(QString &input, int &pos) const override
    {
        QString kept;
        kept.reserve(input.size());
        int at = pos;
        for (qsizetype i = 0; i < input.size(); ++i) {
            if (!input.at(i).isSpace())
                kept += input.at(i);
            else if (i < pos)
                --at;
        }
        input = kept;
        pos = at;
        return Acceptable;
    }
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

std::optional<QString> pastedNumber(const QString &text, bool money)
{
    QString number = text.trimmed();
    if (money && number.startsWith(QLatin1String("TSh"), Qt::CaseInsensitive))
        number = number.mid(3);
    number.removeIf([](QChar c) { return c.isSpace(); });
    // A decimal part has one or two digits after a point or a comma, and only
    // zeros say a whole number; three digits there ("25.000") could as well be
    // thousands, so they are no decimal part.
    static const QRegularExpression decimals(QStringLiteral("[.,]([0-9]{1,2})$"));
    const QRegularExpressionMatch part = decimals.match(number);
    if (part.hasMatch()) {
        for (const QChar c : part.capturedView(1))
            if (c != QLatin1Char('0'))
                return std::nullopt;
        number.truncate(part.capturedStart());
    }
    // The rest is digits, grouped by commas in threes or not at all; points
    // between them ("1.250.000") are thousands in one writing and decimals in
    // another, so the number is not known.
    static const QRegularExpression whole(QStringLiteral("^(?:[0-9]+|[0-9]{1,3}(?:,[0-9]{3})+)$"));
    if (!whole.match(number).hasMatch())
        return std::nullopt;
    number.remove(QLatin1Char(','));
    return number;
}

void groupedAmount(QLineEdit *edit, std::function<QString(const QString &digits)> group)
{
    if (!edit)
        return;
    edit->setValidator(new GroupedValidator(edit, std::move(group)));
    new TypedKeys(edit, true);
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

void codeInput(QLineEdit *edit)
{
    if (edit)
        edit->setValidator(new NoBlanks(edit));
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

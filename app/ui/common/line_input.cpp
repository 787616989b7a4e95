#include "ui/common/line_input.h"

#include "ui/common/bind_text.h"
#include "ui/common/field_prefix.h"
#include "ui/common/fonts.h"
#include "ui/common/text_field.h"
#include "ui/common/theme.h"
#include "ui/common/ui_text.h"

#include <QAbstractTextDocumentLayout>
#include <QBoxLayout>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QScrollArea>
#include <QTextCursor>
#include <QTimer>
#include <QToolTip>
#include <QValidator>

#include <utility>

namespace velmora {

namespace {

constexpr int kMostDigits = 12;

// The box layout in `layout` (or one nested in it) that holds `widget`, and where.
QBoxLayout *boxHolding(QLayout *layout, const QWidget *widget, int *at)
{
    if (!layout)
        return nullptr;
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem *item = layout->itemAt(i);
        if (item->widget() == widget) {
            *at = i;
            return qobject_cast<QBoxLayout *>(layout);
        }
        if (QBoxLayout *inner = boxHolding(item->layout(), widget, at))
            return inner;
    }
    return nullptr;
}

// A red line under a field that is no TextField's (named "fieldError", as a
// TextField's): made once, in the layout right after the field, and hidden
// again when the field's text changes.
QLabel *errorLineUnder(QLineEdit *edit)
{
    auto *line = edit->property("velmoraErrorLine").value<QLabel *>();
    if (line)
        return line;
    QWidget *holder = edit->parentWidget();
    int at = -1;
    QBoxLayout *box = holder ? boxHolding(holder->layout(), edit, &at) : nullptr;
    if (!box)
        return nullptr;
    line = new QLabel(holder);
    line->setObjectName(QStringLiteral("fieldError"));
    line->setTextFormat(Qt::PlainText);
    line->setWordWrap(true);
    line->setFont(bodyFont(12.5, QFont::Bold));
    setTextTone(line, TextTone::failed);
    line->hide();
    box->insertWidget(at + 1, line);
    edit->setProperty("velmoraErrorLine", QVariant::fromValue(line));
    QObject::connect(edit, &QLineEdit::textChanged, line, &QWidget::hide);
    return line;
}

// Shows the error `key` for `edit` under it, where it stays until the text
// changes: a TextField's own line, or one put under a bare field; a tooltip
// only where there is no layout to put one in.
void showDigitsError(QLineEdit *edit, const QString &key)
{
    if (auto *field = qobject_cast<TextField *>(edit->parentWidget())) {
        field->setErrorKey(key);
    } else if (QLabel *line = errorLineUnder(edit)) {
        bindText(line, key);
        line->show();
    } else {
        QToolTip::showText(edit->mapToGlobal(QPoint(0, edit->height())), uiText(key), edit);
    }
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

// The property that marks a field of digits, "money" or "whole", for
// numberText and focusFieldInError.
constexpr char kNumberKind[] = "velmoraNumber";

bool isMoney(const QLineEdit *edit)
{
    return edit->property(kNumberKind).toString() == QLatin1String("money");
}

QString errorKey(const QLineEdit *edit)
{
    return isMoney(edit) ? QStringLiteral("amount_whole") : QStringLiteral("number_whole");
}

// Only what a field of digits lets a key put in: digits, points and commas.
bool typedOnly(QStringView text)
{
    for (const QChar c : text)
        if ((c < QLatin1Char('0') || c > QLatin1Char('9')) && c != QLatin1Char('.') && c != QLatin1Char(','))
            return false;
    return true;
}

enum class Reading {
    number,     // digits, or shillings grouped by commas in threes ("25,000")
    unfinished, // shillings whose last group is still being typed ("25," "25,00")
    wrong,      // a point, a comma that groups nothing, a group of other than three
};

Reading readingOf(const QString &text, bool money)
{
    if (allDigits(text))
        return Reading::number;
    if (!money)
        return Reading::wrong; // a whole number is written without commas
    static const QRegularExpression grouped(QStringLiteral("^[0-9]{1,3}(?:,[0-9]{3})+$"));
    static const QRegularExpression growing(QStringLiteral("^[0-9]{1,3}(?:,[0-9]{3})*,[0-9]{0,2}$"));
    if (grouped.match(text).hasMatch())
        return Reading::number;
    return growing.match(text).hasMatch() ? Reading::unfinished : Reading::wrong;
}

// A field of digits holds what was typed; while that is no number the field
// has no value and shows its error: at once for a text that can be none,
// when the member leaves the field or presses Enter for one still being
// typed. Enter in such a field goes no further, so nothing is sent from it.
class NumberCheck : public QObject {
public:
    explicit NumberCheck(QLineEdit *edit) : QObject(edit), _edit(edit)
    {
        // Made first, so that the line's own hiding on a change runs before the check below.
        if (auto *field = qobject_cast<TextField *>(edit->parentWidget()))
            field->setErrorKey({});
        edit->installEventFilter(this);
        connect(edit, &QLineEdit::textChanged, this, [this](const QString &text) {
            if (readingOf(text, isMoney(_edit)) == Reading::wrong)
                showDigitsError(_edit, errorKey(_edit));
        });
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != _edit)
            return false;
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            if ((key == Qt::Key_Return || key == Qt::Key_Enter) && !numberText(_edit)) {
                showDigitsError(_edit, errorKey(_edit));
                return true;
            }
        } else if (event->type() == QEvent::FocusOut) {
            // Later: the field also loses the focus while it is destroyed.
            QTimer::singleShot(0, this, [this] {
                if (!_edit->hasFocus() && !numberText(_edit))
                    showDigitsError(_edit, errorKey(_edit));
            });
        }
        return false;
    }

private:
    QLineEdit *_edit;
};

// What the field holds: digits, and the points and commas typed among them
// (numberText reads them), at most kMostDigits digits. An edit is read by
// what it put in, against the field as it was before: a key that is none of
// these is refused; a longer text (a paste, a drop, an input method's text)
// goes in as pastedNumber reads it, or is refused with the field's error.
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
        const bool inserted = added > 1 && QStringView(input).left(_start) == QStringView(_before).left(_start) &&
                              QStringView(input).mid(_start + added) == QStringView(_before).mid(_start + _replaced);
        if (!inserted)
            return typedOnly(input) && digitCount(input) <= kMostDigits ? Acceptable : Invalid;
        const std::optional<QString> digits = pastedNumber(input.mid(_start, added), _money);
        if (!digits) {
            _refuse(_money ? QStringLiteral("amount_whole") : QStringLiteral("number_whole"));
            return Invalid;
        }
        const QString result = _before.left(_start) + *digits + _before.mid(_start + _replaced);
        if (digitCount(result) > kMostDigits) {
            _refuse(QStringLiteral("digits_most"));
            return Invalid;
        }
        input = result;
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
        // The field's own grouping comes back here once more as the field takes it.
        if (input == _before || (digitCount(input) <= kMostDigits && input == _group(digitsOf(input))))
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
            if (!typedOnly(input) || digitCount(input) > kMostDigits)
                return Invalid; // a letter, a 13th digit typed
            // The commas of a number the field grouped are its own; a typed
            // point or comma stays as typed, and so does the text around it
            // until it reads as a number again.
            const bool grouped = _before == _group(digitsOf(_before));
            const bool separator = put == QLatin1String(".") || put == QLatin1String(",");
            if (separator || (!grouped && readingOf(input, true) != Reading::number))
                return Acceptable;
            digits = digitsOf(input);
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
    edit->setProperty(kNumberKind, money ? QStringLiteral("money") : QStringLiteral("whole"));
    edit->setValidator(new DigitsValidator(edit, money));
    new NumberCheck(edit);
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
    edit->setProperty(kNumberKind, QStringLiteral("money"));
    edit->setValidator(new GroupedValidator(edit, std::move(group)));
    new NumberCheck(edit);
}

std::optional<QString> numberText(const QLineEdit *edit)
{
    if (!edit)
        return QString();
    const QString text = edit->text();
    if (!edit->property(kNumberKind).isValid())
        return text;
    if (readingOf(text, isMoney(edit)) != Reading::number)
        return std::nullopt;
    return QString(text).remove(QLatin1Char(','));
}

bool focusFieldInError(QWidget *form)
{
    if (!form)
        return false;
    for (QLineEdit *edit : form->findChildren<QLineEdit *>()) {
        if (!edit->property(kNumberKind).isValid() || !edit->isVisibleTo(form) || numberText(edit))
            continue;
        // The focus first: a change of focus hides a tooltip shown before it.
        edit->setFocus(Qt::OtherFocusReason);
        showDigitsError(edit, errorKey(edit));
        // The field and its error in view, once the line is laid out under it.
        QMetaObject::invokeMethod(
            edit,
            [edit] {
                QWidget *shown = qobject_cast<TextField *>(edit->parentWidget());
                if (!shown)
                    shown = edit->property("velmoraErrorLine").value<QLabel *>();
                QWidget *target = shown && shown->isVisible() ? shown : edit;
                // Inner pages first, then the pages they scroll in.
                for (QWidget *w = edit->parentWidget(); w; w = w->parentWidget()) {
                    auto *area = qobject_cast<QScrollArea *>(w);
                    if (!area || !area->widget() || !area->widget()->isAncestorOf(edit))
                        continue;
                    area->ensureWidgetVisible(target, 0, 16);
                    if (area->widget() != target && !area->widget()->isAncestorOf(target))
                        break;
                    target = area;
                }
            },
            Qt::QueuedConnection);
        return true;
    }
    return false;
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

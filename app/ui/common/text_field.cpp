/*
 * Builds labelled one-line fields. fieldLabel makes the semibold label, and TextField stacks it
 * over a QLineEdit in a column with no margins. The error and helper lines are made on first use
 * and added to that same column: the error right after the edit, the helper at the end. The error
 * line clears itself on the next change of the text.
 */
#include "ui/common/text_field.h"

#include "ui/common/bind_text.h"
#include "ui/common/fonts.h"
#include "ui/common/icons.h"
#include "ui/common/line_input.h"
#include "ui/common/theme.h"

#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace velmora {

QLabel *fieldLabel(const QString &key, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(bodyFont(13, QFont::DemiBold));
    // An empty key binds nothing, so the label stays blank until the screen sets its text.
    if (!key.isEmpty())
        bindText(label, key);
    return label;
}

TextField::TextField(QString labelKey, QWidget *parent) : QWidget(parent)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    _label = fieldLabel(labelKey, this);
    _edit = new QLineEdit(this);
    // The buddy sends the focus from the label's mnemonic to the edit.
    _label->setBuddy(_edit);
    column->addWidget(_label);
    column->addWidget(_edit);
    // Focus given to the field, as by setFocus(), goes to its edit.
    setFocusProxy(_edit);
}

QString TextField::text() const
{
    // A missing value from numberText becomes the empty text.
    return numberText(_edit).value_or(QString());
}

void TextField::setObscured(bool obscured)
{
    // The character itself comes from the theme's style sheet.
    _edit->setEchoMode(obscured ? QLineEdit::Password : QLineEdit::Normal);
}

void TextField::setLeadingIcon(const QString &name)
{
    _edit->addAction(icon(name, 20, Tone::muted), QLineEdit::LeadingPosition);
}

QLabel *TextField::_helperLabel()
{
    if (!_helper) {
        _helper = new QLabel(this);
        _helper->setTextFormat(Qt::PlainText);
        _helper->setWordWrap(true);
        _helper->setFont(bodyFont(12.5));
        setMuted(_helper);
        // The helper is appended at the end of the column. An error line made later still lands
        // above it, since that one is inserted right after the edit.
        layout()->addWidget(_helper);
    }
    return _helper;
}

void TextField::setErrorKey(const QString &key)
{
    if (!_error) {
        _error = new QLabel(this);
        _error->setObjectName(QStringLiteral("fieldError"));
        _error->setTextFormat(Qt::PlainText);
        _error->setWordWrap(true);
        _error->setFont(bodyFont(12.5, QFont::Bold));
        setTextTone(_error, TextTone::failed);
        // Under the field, above its helper line.
        static_cast<QVBoxLayout *>(layout())->insertWidget(layout()->indexOf(_edit) + 1, _error);
        // Any edit calls setErrorKey({}), which hides the line. The context is _error, so the
        // connection ends with that label.
        connect(_edit, &QLineEdit::textChanged, _error, [this] { setErrorKey({}); });
    }
    if (!key.isEmpty())
        bindText(_error, key);
    // An empty key only hides the line; the last text stays on the label.
    _error->setVisible(!key.isEmpty());
}

void TextField::setHelperKey(const QString &key)
{
    bindText(_helperLabel(), key);
}

void TextField::setHelperText(const QString &text)
{
    _helperLabel()->setText(text);
}

} // namespace velmora

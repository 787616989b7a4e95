/*
 * A TextField for passwords that starts obscured, with a lock icon and a trailing eye action that
 * toggles the state; setObscured keeps the flag, the field's hiding and the eye's icon in step.
 */
#include "ui/common/password_field.h"

#include "ui/common/bind_text.h"
#include "ui/common/icons.h"

#include <QAction>
#include <QLineEdit>

namespace velmora {

PasswordField::PasswordField(QString labelKey, QWidget *parent) : TextField(std::move(labelKey), parent)
{
    setLeadingIcon(QStringLiteral("lock"));
    // Created without an icon; setObscured(true) below sets it, so the icon always matches the
    // state.
    _eye = edit()->addAction(QIcon(), QLineEdit::TrailingPosition);
    _eye->setObjectName(QStringLiteral("eye"));
    connect(_eye, &QAction::triggered, this, [this] { setObscured(!_obscured); });
    setObscured(true);
}

void PasswordField::setObscured(bool obscured)
{
    _obscured = obscured;
    TextField::setObscured(obscured);
    _eye->setIcon(icon(obscured ? QStringLiteral("visibility") : QStringLiteral("visibility_off"), 20, Tone::muted));
}

} // namespace velmora

#pragma once

#include "ui/common/text_field.h"

class QAction;

namespace velmora {

// A field for the account password: a lock icon in front, the characters
// hidden, and an eye button at the end that shows or hides them (an open
// eye while they are hidden). What is typed is kept exactly as typed.
class PasswordField : public TextField {
    Q_OBJECT

public:
    explicit PasswordField(QString labelKey = QStringLiteral("your_password"), QWidget *parent = nullptr);

    bool isObscured() const { return _obscured; }
    void setObscured(bool obscured);
    QAction *eye() const { return _eye; }

private:
    bool _obscured = true;
    QAction *_eye = nullptr;
};

} // namespace velmora

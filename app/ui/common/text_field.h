#pragma once

#include <QString>
#include <QWidget>

class QLabel;
class QLineEdit;

namespace velmora {

// The label above a field: the text of `key` (again after each language
// change; none for an empty key) on one line, in the labels' semibold.
QLabel *fieldLabel(const QString &key, QWidget *parent);

// A one-line text field under its label (the text of `labelKey`, again after
// each language change), with an optional muted line under the field.
// Without a key the label's text is the screen's to set (a composed label).
class TextField : public QWidget {
    Q_OBJECT

public:
    explicit TextField(QString labelKey, QWidget *parent = nullptr);

    QLineEdit *edit() const { return _edit; }
    QLabel *label() const { return _label; }
    // The field's text; for a field of digits its number (numberText), and
    // the empty text while it has none.
    QString text() const;

    // Shows "•" for each character typed.
    void setObscured(bool obscured);
    // An icon of the icon font at the field's start.
    void setLeadingIcon(const QString &name);
    // The muted line under the field, the text of `key`.
    void setHelperKey(const QString &key);
    // The same line with a composed text, which the screen sets again in its _render().
    void setHelperText(const QString &text);
    // A red line under the field with the text of `key` (named "fieldError"),
    // until the field's text changes next; an empty key hides it.
    void setErrorKey(const QString &key);

private:
    QLabel *_helperLabel();

    QLabel *_label = nullptr;
    QLineEdit *_edit = nullptr;
    QLabel *_helper = nullptr;
    QLabel *_error = nullptr;
};

} // namespace velmora

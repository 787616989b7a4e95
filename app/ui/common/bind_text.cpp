/*
 * Keeps widget texts in the current language. Each bound widget gets a TextBinding child that
 * stores a compose function and applies it at once, then again on every LanguageChange the widget
 * receives. bindPlace reuses a widget's existing binding for the same place, so binding again
 * replaces the text source rather than stacking filters. A widget's text and its tooltip keep
 * separate bindings.
 */
#include "ui/common/bind_text.h"

#include "ui/common/ui_text.h"

#include <QAbstractButton>
#include <QEvent>
#include <QLabel>

namespace velmora {

namespace {

enum class Place { labelText, buttonText, toolTip };

// Lives as a child of its widget and sets the widget's text again on every
// language change the widget receives.
class TextBinding : public QObject {
public:
    TextBinding(QWidget *widget, Place place) : QObject(widget), _widget(widget), _place(place)
    {
        widget->installEventFilter(this);
    }

    Place place() const { return _place; }

    void setText(std::function<QString()> compose)
    {
        _compose = std::move(compose);
        _apply();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == _widget && event->type() == QEvent::LanguageChange)
            _apply();
        // Returning false lets the language change still reach the widget itself.
        return false;
    }

private:
    void _apply()
    {
        // Without a compose function, the text is cleared.
        const QString text = _compose ? _compose() : QString();
        switch (_place) {
        case Place::labelText:
            // The cast holds because the bindText overloads pass labelText only for a QLabel and
            // buttonText only for a button.
            static_cast<QLabel *>(_widget)->setText(text);
            break;
        case Place::buttonText:
            // Each "&" is doubled so Qt shows it literally: "Save & exit" is set as "Save &&
            // exit".
            static_cast<QAbstractButton *>(_widget)->setText(QString(text).replace(QLatin1Char('&'), QStringLiteral("&&")));
            break;
        case Place::toolTip:
            _widget->setToolTip(text);
            break;
        }
    }

    QWidget *_widget;
    Place _place;
    std::function<QString()> _compose;
};

// Not named "bind": a std::function argument would bring std::bind into the lookup.
void bindPlace(QWidget *widget, Place place, std::function<QString()> compose)
{
    if (!widget)
        return;
    // Only direct children are searched, and the first binding for the same place is reused.
    for (QObject *child : widget->children()) {
        auto *binding = dynamic_cast<TextBinding *>(child);
        if (binding && binding->place() == place) {
            binding->setText(std::move(compose));
            return;
        }
    }
    (new TextBinding(widget, place))->setText(std::move(compose));
}

std::function<QString()> textOf(const QString &key)
{
    // The key is looked up on every apply, not once, which is what lets the text follow the
    // language.
    return [key] { return uiText(key); };
}

} // namespace

void bindText(QLabel *label, const QString &key)
{
    bindPlace(label, Place::labelText, textOf(key));
}

void bindText(QAbstractButton *button, const QString &key)
{
    bindPlace(button, Place::buttonText, textOf(key));
}

void bindText(QLabel *label, std::function<QString()> compose)
{
    bindPlace(label, Place::labelText, std::move(compose));
}

void bindText(QAbstractButton *button, std::function<QString()> compose)
{
    bindPlace(button, Place::buttonText, std::move(compose));
}

void bindToolTip(QWidget *widget, const QString &key)
{
    bindPlace(widget, Place::toolTip, textOf(key));
}

} // namespace velmora

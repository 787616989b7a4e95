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

    void setKey(const QString &key)
    {
        _key = key;
        _apply();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == _widget && event->type() == QEvent::LanguageChange)
            _apply();
        return false;
    }

private:
    void _apply()
    {
        const QString text = uiText(_key);
        switch (_place) {
        case Place::labelText:
            static_cast<QLabel *>(_widget)->setText(text);
            break;
        case Place::buttonText:
            static_cast<QAbstractButton *>(_widget)->setText(QString(text).replace(QLatin1Char('&'), QStringLiteral("&&")));
            break;
        case Place::toolTip:
            _widget->setToolTip(text);
            break;
        }
    }

    QWidget *_widget;
    Place _place;
    QString _key;
};

void bind(QWidget *widget, Place place, const QString &key)
{
    if (!widget)
        return;
    for (QObject *child : widget->children()) {
        auto *binding = dynamic_cast<TextBinding *>(child);
        if (binding && binding->place() == place) {
            binding->setKey(key);
            return;
        }
    }
    (new TextBinding(widget, place))->setKey(key);
}

} // namespace

void bindText(QLabel *label, const QString &key)
{
    bind(label, Place::labelText, key);
}

void bindText(QAbstractButton *button, const QString &key)
{
    bind(button, Place::buttonText, key);
}

void bindToolTip(QWidget *widget, const QString &key)
{
    bind(widget, Place::toolTip, key);
}

} // namespace velmora

#include "ui/common/field_prefix.h"

#include "ui/common/theme.h"

#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionFrame>

namespace velmora {

namespace {

// The prefix inside its field: it takes its room from the field's text
// margins and follows the field's size and font.
class FieldPrefix : public QLabel {
public:
    FieldPrefix(const QString &prefix, PrefixTone tone, QLineEdit *edit) : QLabel(prefix, edit), _edit(edit)
    {
        setObjectName(QStringLiteral("fieldPrefix"));
        setTextFormat(Qt::PlainText);
        if (tone == PrefixTone::muted)
            setMuted(this);
        setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        edit->installEventFilter(this);
        place();
    }

    void place()
    {
        setFont(_edit->font());
        const int width = fontMetrics().horizontalAdvance(text());
        // The room of the text as the field's style gives it when it paints, before the margins.
        QStyleOptionFrame option;
        option.initFrom(_edit);
        option.lineWidth = _edit->hasFrame() ? _edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, _edit) : 0;
        option.midLineWidth = 0;
        option.state |= QStyle::State_Sunken;
        const QRect room = _edit->style()->subElementRect(QStyle::SE_LineEditContents, &option, _edit);
        _edit->setTextMargins(width, 0, 0, 0);
        setGeometry(room.left(), room.top(), width, room.height());
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::Resize:
        case QEvent::FontChange:
        case QEvent::StyleChange:
        case QEvent::Polish:
        case QEvent::Show:
            place();
            break;
        default:
            break;
        }
        return QLabel::eventFilter(watched, event);
    }

private:
    QLineEdit *_edit;
};

} // namespace

QLabel *setFieldPrefix(QLineEdit *edit, const QString &prefix, PrefixTone tone)
{
    if (!edit)
        return nullptr;
    delete edit->findChild<QLabel *>(QStringLiteral("fieldPrefix"), Qt::FindDirectChildrenOnly);
    return new FieldPrefix(prefix, tone, edit);
}

} // namespace velmora

#include "ui/common/info_line.h"

#include "ui/common/bind_text.h"
#include "ui/common/fonts.h"
#include "ui/common/icons.h"
#include "ui/common/theme.h"
#include "ui/common/toast.h"
#include "ui/common/ui_text.h"
#include "ui/common/wrap_label.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QtMath>

namespace velmora {

InfoLine::InfoLine(QString label, QString value, bool copy, QWidget *parent)
    : QWidget(parent), _value(std::move(value))
{
    if (_value.isEmpty()) {
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
        setFixedSize(0, 0);
        QWidget::setVisible(false);
        return;
    }

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 7, 0, 7);
    row->setSpacing(0);

    auto *name = new QLabel(label, this);
    name->setTextFormat(Qt::PlainText);
    name->setFont(bodyFont(13.5));
    // A column of 120, or as wide as the label needs on one line (Swahili
    // labels are longer), so that a label never runs into its value; the
    // lines of one card share the widest (showEvent).
    _labelLabel = name;
    _labelNeed = qMax(120, qCeil(QFontMetricsF(name->font()).horizontalAdvance(label)) + 12);
    name->setFixedWidth(_labelNeed);
    name->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setMuted(name);
    row->addWidget(name, 0, Qt::AlignTop);

    // A long value without a blank wraps inside itself, within its column.
    _valueLabel = new WrapLabel(_value, this);
    _valueLabel->setFont(bodyFont(14, QFont::DemiBold));
    // Selectable once the pointer comes to it: a selectable label carries a
    // text document, which a list of cards cannot pay for on every line.
    _valueLabel->installEventFilter(this);
    QSizePolicy valuePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    valuePolicy.setHeightForWidth(true);
    _valueLabel->setSizePolicy(valuePolicy);
    // As tall as its lines, level with the label's top.
    row->addWidget(_valueLabel, 1, Qt::AlignTop);

    if (copy) {
        row->addSpacing(8);
        _copy = new QToolButton(this);
        _copy->setProperty("flat", true);
        _copy->setIcon(icon(QStringLiteral("content_copy"), 17, Tone::muted));
        _copy->setIconSize(QSize(17, 17));
        _copy->setCursor(Qt::PointingHandCursor);
        // Icon only: the text names it for screen readers.
        bindText(_copy, QStringLiteral("copy"));
        connect(_copy, &QToolButton::clicked, this, [this] {
            if (QClipboard *clipboard = QGuiApplication::clipboard())
                clipboard->setText(_value);
            toast(this, uiText(QStringLiteral("copied")));
        });
        row->addWidget(_copy, 0, Qt::AlignTop);
    }
}

bool InfoLine::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == _valueLabel && (event->type() == QEvent::Enter || event->type() == QEvent::MouseButtonPress)) {
        _valueLabel->removeEventFilter(this);
        _valueLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    }
    return QWidget::eventFilter(watched, event);
}

void InfoLine::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!_labelLabel || !parentWidget())
        return;
    int widest = _labelNeed;
    const QList<InfoLine *> lines = parentWidget()->findChildren<InfoLine *>(QString(), Qt::FindDirectChildrenOnly);
    for (const InfoLine *line : lines)
        widest = qMax(widest, line->_labelNeed);
    _labelLabel->setFixedWidth(widest);
}

void InfoLine::setVisible(bool visible)
{
    // An empty line stays out of every layout.
    QWidget::setVisible(visible && !isEmpty());
}

QSize InfoLine::sizeHint() const
{
    return isEmpty() ? QSize(0, 0) : QWidget::sizeHint();
}

QSize InfoLine::minimumSizeHint() const
{
    return isEmpty() ? QSize(0, 0) : QWidget::minimumSizeHint();
}

} // namespace velmora

#include "ui/common/sheet.h"

#include <QApplication>

#include "ui/common/bind_text.h"
#include "ui/common/desk.h"
#include "ui/common/icons.h"
#include "ui/common/navigator.h"
#include "ui/common/pages.h"

#include <QEasingCurve>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QStyleHints>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidgetItem>
#include <qcoro/qcorosignal.h>

namespace velmora {

namespace {

constexpr int kSlideMs = 250;
constexpr int kMaxSheetWidth = 640;
constexpr int kShadow = 16;

// Follows one sheet for the task that waits on it: it reports once, when the
// sheet finishes or is destroyed unfinished.
class SheetWaiter : public QObject {
    Q_OBJECT

public:
    explicit SheetWaiter(Sheet *sheet)
    {
        connect(sheet, &Sheet::finished, this, [this, sheet] { _report(sheet->result()); });
        connect(sheet, &QObject::destroyed, this, [this] { _report(std::nullopt); });
    }

    bool done = false;
    std::optional<QVariant> result;

signals:
    void completed();

private:
    void _report(std::optional<QVariant> value)
    {
        if (done)
            return;
        done = true;
        result = std::move(value);
        emit completed();
    }
};

int contentHeight(QWidget *content, int width)
{
    if (!content)
        return 0;
    // As a layout would size it: its hint within its own limits.
    const QWidgetItem item(content);
    return item.hasHeightForWidth() ? item.heightForWidth(width) : item.sizeHint().height();
}

} // namespace

Sheet::Sheet(QWidget *window, Navigator *navigator, bool wide, bool scrollControlled)
    : QWidget(window), _navigator(navigator), _wide(wide), _scrollControlled(scrollControlled)
{
    setObjectName(QStringLiteral("sheet"));
    // Focused when it opens and on the Tab round, never by a click: a press
    // on the backdrop or the panel's free space (the second click of a
    // double click that opened it) leaves the focus in the field the
    // content gave it.
    setFocusPolicy(Qt::TabFocus);
    setGeometry(window->rect());
    window->installEventFilter(this);

    _panel = new QFrame(this);
    _panel->setObjectName(QStringLiteral("sheetPanel"));
    _panel->setProperty("wide", _wide);
    _panel->setAttribute(Qt::WA_StyledBackground);
    auto *column = new QVBoxLayout(_panel);
    column->setSpacing(0);
    if (_wide) {
        column->setContentsMargins(0, 8, 0, 0);
        // The close button keeps 8 from the edge; the content below stays centred.
        auto *top = new QHBoxLayout;
        top->setContentsMargins(0, 0, 8, 0);
        top->addStretch(1);
        _close = flatIconButton(QStringLiteral("close"), QStringLiteral("close"), _panel);
        _close->setObjectName(QStringLiteral("sheetClose"));
        // Icon only: the text names it for screen readers.
        bindText(_close, QStringLiteral("close"));
        connect(_close, &QToolButton::clicked, this, [this] { finish(std::nullopt); });
        top->addWidget(_close);
        column->addLayout(top);
    } else {
        column->setContentsMargins(0, 16, 0, 0);
    }
    _scroll = new QScrollArea(_panel);
    _scroll->setFrameShape(QFrame::NoFrame);
    _scroll->setWidgetResizable(true);
    _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _scroll->setAutoFillBackground(false);
    _scroll->viewport()->setAutoFillBackground(false);
    column->addWidget(_scroll, 1);
    hide();
}

void Sheet::closeAll(QWidget *window)
{
    if (!window)
        return;
    for (Sheet *sheet : window->findChildren<Sheet *>(Qt::FindDirectChildrenOnly))
        sheet->finish(std::nullopt);
}

void Sheet::setContent(QWidget *content)
{
    if (!content)
        return;
    _content = content;
    // The content sits at the top at its own height, unless it asks for the
    // height (a list, say): then it fills the panel.
    auto *holder = new QWidget;
    auto *column = new QVBoxLayout(holder);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    const bool fills = QWidgetItem(content).expandingDirections() & Qt::Vertical;
    column->addWidget(content, fills ? 1 : 0);
    if (!fills)
        column->addStretch(1);
    _scroll->setWidget(holder);
    holder->setAutoFillBackground(false); // the panel's surface shows through
    content->installEventFilter(this);
}

void Sheet::open()
{
    if (_finished)
        return;
    setGeometry(parentWidget()->rect());
    const QRect end = _panelGeometry();
    const QPoint start = _wide ? QPoint(width(), end.y()) : QPoint(end.x(), height());
    _panel->setGeometry(QRect(start, end.size()));
    // Tracked by the window also while it is not the active one.
    _below = window()->focusWidget();
    if (!_below || !parentWidget()->isAncestorOf(_below))
        _below = parentWidget();
    show();
    raise();
    setFocus(Qt::PopupFocusReason);
    _shown.start();

    auto *slide = new QPropertyAnimation(_panel, "pos", this);
    slide->setDuration(kSlideMs);
    slide->setEasingCurve(QEasingCurve::OutCubic);
    slide->setStartValue(start);
    slide->setEndValue(end.topLeft());
    _slide = slide;
    slide->start(QAbstractAnimation::DeleteWhenStopped);
}

bool Sheet::opening() const
{
    return _slide || !_shown.isValid() || _shown.elapsed() < QGuiApplication::styleHints()->mouseDoubleClickInterval();
}

void Sheet::finish(std::optional<QVariant> value)
{
    if (_finished)
        return;
    _finished = true;
    _result = std::move(value);
    if (_slide)
        _slide->stop();
    const QWidget *had = window()->focusWidget();
    const bool focused = had == this || isAncestorOf(had);
    hide();
    // The sheet or page below takes the keyboard again (Esc closes it next).
    if (focused && _below && _below->isVisible() && _below->isEnabled())
        _below->setFocus(Qt::PopupFocusReason);
    emit finished();
    deleteLater();
}

QRect Sheet::_panelGeometry() const
{
    if (_wide) {
        const int width = qMin(kPanelWidth, this->width());
        return QRect(this->width() - width, 0, width, height());
    }
    const int width = qMin(kMaxSheetWidth, this->width());
    const QMargins margins = _panel->layout()->contentsMargins();
    const int wanted = contentHeight(_content, width) + margins.top() + margins.bottom();
    const int cap = _scrollControlled ? height() : height() * 9 / 16;
    const int sheetHeight = qBound(0, wanted, cap);
    return QRect((this->width() - width) / 2, height() - sheetHeight, width, sheetHeight);
}

bool Sheet::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize) {
        setGeometry(parentWidget()->rect());
    } else if (watched == _content && event->type() == QEvent::LayoutRequest && !_wide && isVisible()) {
        if (_slide)
            _slide->stop();
        _panel->setGeometry(_panelGeometry());
    }
    return QWidget::eventFilter(watched, event);
}

bool Sheet::focusNextPrevChild(bool next)
{
    // The controls of the sheet in focus order, the sheet itself first.
    QList<QWidget *> chain{this};
    for (QWidget *w = nextInFocusChain(); w && w != this; w = w->nextInFocusChain()) {
        if (isAncestorOf(w) && w->isVisibleTo(this) && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus))
            chain << w;
    }
    qsizetype at = chain.indexOf(QApplication::focusWidget());
    if (at < 0)
        at = 0;
    const qsizetype count = chain.size();
    chain[(at + (next ? 1 : count - 1)) % count]->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

void Sheet::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (_slide)
        _slide->stop();
    _panel->setGeometry(_panelGeometry());
}

void Sheet::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0, 0, 0, _wide ? 89 : 138)); // 35 % and 54 %
    if (_wide) {
        // The panel's raised edge.
        const QRect edge(_panel->x() - kShadow, 0, kShadow, height());
        QLinearGradient shade(edge.topLeft(), edge.topRight());
        shade.setColorAt(0, QColor(0, 0, 0, 0));
        shade.setColorAt(1, QColor(0, 0, 0, 60));
        painter.fillRect(edge, shade);
    }
}

void Sheet::mousePressEvent(QMouseEvent *event)
{
    // While the sheet opens, a press on the backdrop is the rest of the
    // click that opened it (the second press of a double click), not a
    // wish to close it.
    if (!opening() && !_panel->geometry().contains(event->position().toPoint()))
        finish(std::nullopt);
    event->accept();
}

void Sheet::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        finish(std::nullopt);
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void SheetHandle::close(QVariant value) const
{
    if (_sheet)
        _sheet->finish(std::move(value));
}

void SheetHandle::dismiss() const
{
    if (_sheet)
        _sheet->finish(std::nullopt);
}

QCoro::Task<std::optional<QVariant>> showSheet(SheetBuilder builder, QWidget *context, bool isScrollControlled)
{
    QWidget *window = context ? context->window() : nullptr;
    if (!window || !builder)
        co_return std::nullopt;
    const bool wide = Desk::wide;
    Navigator *navigator = wide ? Navigator::root(context) : Navigator::nearest(context);
    auto *sheet = new Sheet(window, navigator, wide, isScrollControlled);
    SheetWaiter waiter(sheet);
    sheet->setContent(builder(SheetHandle(sheet)));
    sheet->open();
    if (!waiter.done)
        co_await qCoro(&waiter, &SheetWaiter::completed);
    co_return waiter.result;
}

} // namespace velmora

#include "sheet.moc"

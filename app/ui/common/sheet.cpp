#include "ui/common/sheet.h"

#include <QApplication>

#include "ui/common/bind_text.h"
#include "ui/common/desk.h"
#include "ui/common/icons.h"
#include "ui/common/keyboard_rule.h"
#include "ui/common/navigator.h"
#include "ui/common/pages.h"
#include "ui/common/wait.h"

#include <QEasingCurve>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QAbstractSpinBox>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QWindow>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QStyleHints>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidgetItem>
#include <qcoro/qcorosignal.h>

#include <algorithm>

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

// A control that takes typed text.
bool takesText(const QWidget *widget)
{
    if (const auto *line = qobject_cast<const QLineEdit *>(widget))
        return !line->isReadOnly();
    if (const auto *plain = qobject_cast<const QPlainTextEdit *>(widget))
        return !plain->isReadOnly();
    if (const auto *rich = qobject_cast<const QTextEdit *>(widget))
        return !rich->isReadOnly();
    return qobject_cast<const QAbstractSpinBox *>(widget) != nullptr;
}

// The content's first enabled text field in Tab order, if any.
QWidget *firstField(Sheet *sheet, QWidget *content)
{
    if (!content)
        return nullptr;
    for (QWidget *w = sheet->nextInFocusChain(); w && w != sheet; w = w->nextInFocusChain()) {
        if (content->isAncestorOf(w) && w->isVisibleTo(sheet) && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus)
            && takesText(w))
            return w;
    }
    return nullptr;
}

// The open sheet under `sheet` in its window, if any: the last raised is the topmost.
Sheet *coveredBy(const Sheet *sheet)
{
    Sheet *lower = nullptr;
    for (Sheet *other : sheet->parentWidget()->findChildren<Sheet *>(Qt::FindDirectChildrenOnly))
        if (other != sheet && other->isVisible() && !other->isFinished())
            lower = other;
    return lower;
}

// While a sheet opens, a press on it is the rest of the click that opened it
// (a double click's second press): it neither closes the sheet, presses what
// it lands on, nor takes the focus from the field the sheet focused. While it
// sends, a press on its content (a chip, a field) does nothing either. Presses
// are looked at on the window's own window, before any widget sees them,
// since a widget takes the focus before its press reaches it.
class OpeningPresses : public QObject {
public:
    OpeningPresses(Sheet *sheet, QWindow *window) : QObject(sheet), _sheet(sheet)
    {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick) {
            if (!_sheet->isVisible() || _sheet->isFinished())
                return false;
            const QWidget *hit = _sheet->window()->childAt(static_cast<QMouseEvent *>(event)->position().toPoint());
            if (hit != _sheet && !_sheet->isAncestorOf(hit))
                return false;
            const QWidget *content = _sheet->content();
            const bool onContent = content && (hit == content || content->isAncestorOf(hit));
            if (!_sheet->opening() && !(onContent && _sheet->sending()))
                return false;
            _held = true;
            return true;
        }
        if (event->type() == QEvent::MouseButtonRelease && _held) {
            _held = static_cast<QMouseEvent *>(event)->buttons() != Qt::NoButton;
            return true;
        }
        return false;
    }

private:
    Sheet *_sheet;
    bool _held = false; // a press was ignored: its release is too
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
    markFocusPlace(this);
    keepKeysAimed();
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
    // A press on the content's free space takes no focus from its field.
    _scroll->setFocusPolicy(Qt::NoFocus);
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

Sheet *Sheet::topOpen(QWidget *window)
{
    if (!window)
        return nullptr;
    Sheet *top = nullptr;
    // The last raised is the topmost.
    for (Sheet *sheet : window->findChildren<Sheet *>(Qt::FindDirectChildrenOnly))
        if (sheet->isVisible() && !sheet->isFinished())
            top = sheet;
    return top;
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
    // Tracked by the window also while it is not the active one. With no
    // focus there (a control that waits for this sheet gave it up), the
    // sheet this one covers takes it back.
    _below = window()->focusWidget();
    if (!_below || !parentWidget()->isAncestorOf(_below)) {
        Sheet *lower = coveredBy(this);
        _below = lower ? static_cast<QWidget *>(lower) : parentWidget();
    }
    show();
    raise();
    // Keys typed at once land in the first field; a sheet without one takes
    // them itself (Esc, Tab).
    if (QWidget *field = firstField(this, _content))
        field->setFocus(Qt::OtherFocusReason);
    else
        setFocus(Qt::PopupFocusReason);
    _shown.start();
    if (QWindow *handle = window()->windowHandle())
        new OpeningPresses(this, handle);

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
    QWidget *had = window()->focusWidget();
    if (had == this || isAncestorOf(had)) {
        // The sheet or page below takes the keyboard again (Esc closes it
        // next). A control there that waits for its action gets nothing; the
        // sheet it lies on does, or else the place around it (where Esc and
        // Tab still work), so that the control takes the focus back once it
        // works again.
        QWidget *back = nullptr;
        if (_below && _below->isVisible() && _below->isEnabled())
            back = _below;
        else
            back = coveredBy(this);
        if (back)
            back->setFocus(Qt::PopupFocusReason);
        else if (_below)
            parkFocus(_below);
        else
            had->clearFocus();
    }
    hide();
    emit finished();
    deleteLater();
}

bool Sheet::sending() const
{
    if (!_content)
        return false;
    const QList<Busy *> actions = _content->findChildren<Busy *>();
    // A control held only because it follows a write sent from elsewhere (this
    // sheet opened again during its check) sends nothing: the rest of the
    // sheet still takes presses.
    return std::any_of(actions.begin(), actions.end(), [](const Busy *busy) { return busy->acting(); });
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

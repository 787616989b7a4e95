/*
 * Paints every row of a model through a delegate without an item view, stacking the rows at the
 * delegate's height for the widget's width. Row tops are measured per width and kept for the three
 * widths used most recently. The mouse and keyboard track a hover row, a pressed row, a current
 * keyboard row and, when row buttons are set, a chosen button in that row; a completed tap goes to
 * onPress, onClickAt or onTap. Any change to the model, the delegate's sizes, the language, the
 * font or the style goes through _changed, which drops the measurements and any press in progress.
 */
#include "ui/common/model_rows.h"

#include "ui/common/focus_mark.h"
#include "ui/common/theme.h"

#include <QAbstractItemDelegate>
#include <QAbstractItemModel>
#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>
#include <QScrollArea>
#include <QStyleOptionViewItem>

#include <algorithm>

namespace velmora {

namespace {

// Read on each paint, so a theme switch shows at the next repaint.
QColor lineColour()
{
    return isDarkTheme() ? QColor::fromRgb(0xFF1C3348) : QColor::fromRgb(0xFFE1EAF2);
}

// The focus mark of a band lies a little inside it, clear of a card's
// rounded corners.
constexpr int kMarkInset = 3;
// Corner radius of the focus mark drawn inside a row band.
constexpr int kMarkRadius = 12;

// The theme's primary colour at `alpha`: 0.07 for a hovered or current row, 0.14 for a pressed
// one.
QColor tint(qreal alpha)
{
    QColor colour = currentColors().primary;
    colour.setAlphaF(float(alpha));
    return colour;
}

} // namespace

ModelRows::ModelRows(QAbstractItemModel *model, QAbstractItemDelegate *delegate, std::function<void(int)> onTap,
                     QWidget *parent)
    : QWidget(parent), _model(model), _delegate(delegate), _onTap(std::move(onTap))
{
    setObjectName(QStringLiteral("modelRows"));
    // Hover and mouse tracking make mouseMoveEvent arrive with no button held, which the hover row
    // needs.
    setAttribute(Qt::WA_Hover);
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // Height for width lets the layout ask heightForWidth, so the rows get their full measured
    // height at the width they are given.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    // A null model is allowed: rowCount gives 0 and painting does nothing.
    if (_model) {
        connect(_model, &QAbstractItemModel::modelReset, this, &ModelRows::_changed);
        connect(_model, &QAbstractItemModel::layoutChanged, this, &ModelRows::_changed);
        connect(_model, &QAbstractItemModel::rowsInserted, this, &ModelRows::_changed);
        connect(_model, &QAbstractItemModel::rowsRemoved, this, &ModelRows::_changed);
        connect(_model, &QAbstractItemModel::dataChanged, this, &ModelRows::_changed);
    }
    // A row the delegate now sizes differently needs measuring again, as a model change does.
    if (_delegate)
        connect(_delegate, &QAbstractItemDelegate::sizeHintChanged, this, &ModelRows::_changed);
}

void ModelRows::setLines(Lines lines, int indent)
{
    _lines = lines;
    _indent = indent;
    update();
}

void ModelRows::setBottomRadius(int radius)
{
    _bottomRadius = radius;
    update();
}

void ModelRows::setClickAt(std::function<void(int, QPoint)> onClick)
{
    _onClickAt = std::move(onClick);
}

void ModelRows::setRowButtons(std::function<QList<QRect>(int, QSize)> buttons, std::function<void(int, int)> onPress)
{
    _buttons = std::move(buttons);
    _onPress = std::move(onPress);
    // New buttons change what can be chosen, so the choice starts again from _firstChoice.
    _chosen = _firstChoice();
    update();
}

QRect ModelRows::chosenButtonRect() const
{
    const QRect band = rowRect(_current);
    if (!_buttons || _chosen < 0 || band.isEmpty())
        return {};
    const QList<QRect> boxes = _buttons(_current, band.size());
    // A chosen index past the row's buttons gives an empty rect, and no mark is drawn.
    return _chosen < boxes.size() ? boxes.at(_chosen).translated(band.topLeft()) : QRect();
}

// Returns -1 when there are no buttons or when `row` has no band (-1, say); otherwise the first
// box containing the point, tested in the row's own coordinates.
int ModelRows::_buttonAt(int row, QPoint point) const
{
    const QRect band = rowRect(row);
    if (!_buttons || band.isEmpty())
        return -1;
    const QList<QRect> boxes = _buttons(row, band.size());
    for (qsizetype i = 0; i < boxes.size(); ++i)
        if (boxes.at(i).contains(point - band.topLeft()))
            return int(i);
    return -1;
}

int ModelRows::rowCount() const
{
    return _model ? _model->rowCount() : 0;
}

// Returns each row's top, plus one last entry that holds the total height. For example, row
// heights 40 and 60 give {0, 40, 100}. The cache keeps the width used last at the front, and a
// returned reference stays valid only until a call at another width reorders or trims it.
const QList<int> &ModelRows::_tops(int width) const
{
    for (qsizetype i = 0; i < _measured.size(); ++i) {
        if (_measured.at(i).width != width)
            continue;
        // Moving the hit to the front lets a layout that alternates between widths reuse both
        // without measuring every row again.
        if (i > 0)
            _measured.move(i, 0);
        return _measured.first().tops;
    }
    const int rows = rowCount();
    QList<int> tops(rows + 1);
    QStyleOptionViewItem option;
    option.initFrom(this);
    option.rect = QRect(0, 0, width, 0);
    option.font = font();
    int top = 0;
    for (int row = 0; row < rows; ++row) {
        tops[row] = top;
        // Without a delegate every row is 0 high, and a negative size hint counts as 0.
        if (_delegate)
            top += qMax(0, _delegate->sizeHint(option, _model->index(row, 0)).height());
    }
    tops[rows] = top;
    _measured.prepend({width, std::move(tops)});
    // At most three widths are kept; the least recently used one goes.
    if (_measured.size() > 3)
        _measured.removeLast();
    return _measured.first().tops;
}

int ModelRows::heightForWidth(int width) const
{
    return _tops(width).last();
}

QSize ModelRows::sizeHint() const
{
    // At the width it has, else the one measured last: never a guessed width,
    // each of which would measure every row.
    const int across = width() > 0 ? width() : _measured.isEmpty() ? 0 : _measured.first().width;
    // Before any width is known, a 200 by 0 placeholder stands in without measuring anything.
    if (across <= 0)
        return QSize(200, 0);
    return QSize(across, heightForWidth(across));
}

QSize ModelRows::minimumSizeHint() const
{
    // A minimum of 0 lets the layout shrink the rows freely; their real height comes from
    // heightForWidth.
    return QSize(0, 0);
}

QRect ModelRows::rowRect(int row) const
{
    const QList<int> &tops = _tops(width());
    // A row outside 0 to rowCount()-1 gives an empty rect, which callers treat as "no row".
    if (row < 0 || row + 1 >= tops.size())
        return {};
    return QRect(0, tops[row], width(), tops[row + 1] - tops[row]);
}

int ModelRows::rowAt(QPoint point) const
{
    if (!rect().contains(point))
        return -1;
    const QList<int> &tops = _tops(width());
    // The last top not after the point.
    const auto after = std::upper_bound(tops.begin(), tops.end(), point.y());
    const int row = int(after - tops.begin()) - 1;
    // With tops {0, 40, 100}, y = 40 finds 100 at index 2 and gives row 1; a point below 100 finds
    // the end and gives -1. A 0-high row is never returned.
    return row >= 0 && row < rowCount() ? row : -1;
}

void ModelRows::paintEvent(QPaintEvent *event)
{
    if (!_model || !_delegate)
        return;
    const QList<int> &tops = _tops(width());
    const int rows = rowCount();
    const QRect exposed = event->rect();
    // The first row whose band reaches the exposed top: an exposed top of 50 with tops {0, 40,
    // 100} gives row 1.
    int first = int(std::upper_bound(tops.begin(), tops.end(), exposed.top()) - tops.begin()) - 1;
    first = qMax(0, first);

    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (_bottomRadius > 0) {
        // Corners of the card the rows end in.
        QPainterPath shape;
        // The rect is raised by the radius so that only the bottom corners fall inside it; the
        // rounded top lies above the widget.
        shape.addRoundedRect(QRectF(rect()).adjusted(0, -_bottomRadius, 0, 0), _bottomRadius, _bottomRadius);
        painter.setClipPath(shape);
    }
    const QColor line = lineColour();
    QStyleOptionViewItem option;
    option.initFrom(this);
    option.font = font();
    option.widget = this;
    // Painting stops at the first row that starts below the exposed area.
    for (int row = first; row < rows && tops[row] <= exposed.bottom(); ++row) {
        const QRect band(0, tops[row], width(), tops[row + 1] - tops[row]);
        const bool current = row == _current && hasFocus();
        // Lines::none means each row is a card the delegate paints (paintRowCard, say), so there
        // is no band tint, no line and no band focus mark; the delegate reads the state flags
        // instead.
        const bool cards = _lines == Lines::none;
        // The pressed tint shows only while the pointer is still on the pressed row, as a release
        // there would tap it.
        if (!cards && row == _pressed && row == _hover)
            painter.fillRect(band, tint(0.14));
        else if (!cards && (row == _hover || current))
            painter.fillRect(band, tint(0.07));
        // With Lines::above every row gets a full-width line on top; with Lines::between each row
        // but the first gets one that starts at `indent`.
        if (!cards && (_lines == Lines::above || row > 0)) {
            const int from = _lines == Lines::above ? 0 : _indent;
            painter.fillRect(QRect(from, band.top(), width() - from, 1), line);
        }
        option.rect = band;
        option.state = QStyle::State_Enabled;
        if (row == _hover)
            option.state |= QStyle::State_MouseOver;
        if (current)
            option.state |= QStyle::State_HasFocus;
        if (row == _pressed && row == _hover)
            option.state |= QStyle::State_Sunken;
        // The save and restore keep the delegate's changes to the painter from reaching the next
        // row or the focus marks.
        painter.save();
        _delegate->paint(&painter, option, _model->index(row, 0));
        painter.restore();
        if (current && !cards)
            paintFocusMark(&painter, QRectF(band).adjusted(kMarkInset, kMarkInset, -kMarkInset, -kMarkInset),
                           kMarkRadius);
    }
    // Half the shorter side as the radius, so a square button gets a round mark.
    if (const QRect button = chosenButtonRect(); hasFocus() && !button.isEmpty())
        paintFocusMark(&painter, QRectF(button), qMin(button.width(), button.height()) / 2.0);
}

void ModelRows::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // At another width the rows lie elsewhere: a press begun before is no
    // tap of whatever the pointer ends on.
    if (event->size().width() != event->oldSize().width())
        _pressed = _pressedButton = -1;
    update();
}

void ModelRows::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    // A press outside every row gives -1, and so no button either.
    _pressed = rowAt(event->position().toPoint());
    _pressedButton = _buttonAt(_pressed, event->position().toPoint());
    // A global position, so the drag check on release does not depend on the rows moving under the
    // pointer.
    _pressedAt = event->globalPosition().toPoint();
    // The pressed row becomes the keyboard's where it lies: scrolled into
    // view, the row would move from under the pointer before the release.
    if (_pressed >= 0 && _pressed != _current) {
        _current = _pressed;
        _chosen = _firstChoice();
    }
    update();
    event->accept();
}

void ModelRows::mouseMoveEvent(QMouseEvent *event)
{
    const int row = rowAt(event->position().toPoint());
    _setHover(row);
    setCursor(row >= 0 ? Qt::PointingHandCursor : Qt::ArrowCursor);
    QWidget::mouseMoveEvent(event);
}

void ModelRows::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    // The press state is cleared before any callback runs, since a callback may change the model
    // or this widget.
    const int pressed = std::exchange(_pressed, -1);
    const int pressedButton = std::exchange(_pressedButton, -1);
    update();
    // A drag (pulling the list down) is no tap.
    const bool moved = (event->globalPosition().toPoint() - _pressedAt).manhattanLength() > 12;
    const int row = rowAt(event->position().toPoint());
    event->accept();
    // The release must land on the row the press began on.
    if (moved || row < 0 || row != pressed)
        return;
    if (_buttons) {
        // Only the button the press began on; elsewhere the row's tap.
        const int button = _buttonAt(row, event->position().toPoint());
        if (button >= 0 && button == pressedButton) {
            // The keyboard goes on from the button clicked.
            _chosen = button;
            if (_onPress)
                _onPress(row, button);
        } else if (button < 0 && pressedButton < 0 && _onTap) {
            _onTap(row);
        }
        return;
    }
    // Without buttons, onClickAt takes precedence and gets the point in the row's own coordinates.
    if (_onClickAt)
        _onClickAt(row, event->position().toPoint() - rowRect(row).topLeft());
    else if (_onTap)
        _onTap(row);
}

void ModelRows::leaveEvent(QEvent *event)
{
    _setHover(-1);
    QWidget::leaveEvent(event);
}

void ModelRows::keyPressEvent(QKeyEvent *event)
{
    const int rows = rowCount();
    switch (event->key()) {
    case Qt::Key_Down:
        // From no current row (-1), Down goes to row 0; at the last row it stays put.
        if (rows > 0)
            _setCurrent(qMin(rows - 1, _current + 1));
        break;
    case Qt::Key_Up:
        // Up stops at row 0; from -1 it also gives row 0.
        if (rows > 0)
            _setCurrent(qMax(0, _current - 1));
        break;
    case Qt::Key_Left:
    case Qt::Key_Right: {
        if (!_buttons || _current < 0 || _current >= rows) {
            QWidget::keyPressEvent(event);
            return;
        }
        const int count = int(_buttons(_current, rowRect(_current).size()).size());
        // With onTap, choice -1 stands for the row itself. With two buttons the range is -1 to 1
        // with onTap and 0 to 1 without; with no buttons and no onTap it stays 0.
        const int first = _onTap ? -1 : 0;
        const int chosen = event->key() == Qt::Key_Left ? _chosen - 1 : _chosen + 1;
        _chosen = qBound(first, chosen, qMax(first, count - 1));
        update(rowRect(_current));
        break;
    }
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        if (_current < 0 || _current >= rows)
            break;
        // Enter presses the chosen button when there is one; otherwise it taps the row.
        if (_buttons && _chosen >= 0) {
            if (_onPress)
                _onPress(_current, _chosen);
        } else if (_onTap) {
            _onTap(_current);
        }
        break;
    default:
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
}

void ModelRows::focusInEvent(QFocusEvent *event)
{
    // A press that brings the focus chooses its own row.
    if (_current < 0 && rowCount() > 0 && event->reason() != Qt::MouseFocusReason)
        _current = 0;
    update();
    QWidget::focusInEvent(event);
    // Reached by Tab, the marked row comes into view: after the scroll area
    // has shown the list's top, which is all it knows of.
    if (event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason)
        QMetaObject::invokeMethod(
            this,
            [this] {
                // The queued call may run after the focus has moved on, so it scrolls only while
                // this widget still has it.
                if (hasFocus())
                    _showRow(_current);
            },
            Qt::QueuedConnection);
}

void ModelRows::focusOutEvent(QFocusEvent *event)
{
    update();
    QWidget::focusOutEvent(event);
}

void ModelRows::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // Texts and fonts measure anew.
    if (event->type() == QEvent::LanguageChange || event->type() == QEvent::FontChange ||
        event->type() == QEvent::StyleChange)
        _changed();
}

void ModelRows::_changed()
{
    // Every cached width is stale once the rows or their texts change.
    _measured.clear();
    // The rows changed under a press: the row it began on may hold another
    // item now, so its release taps nothing.
    _pressed = -1;
    _pressedButton = -1;
    _chosen = _firstChoice();
    const int rows = rowCount();
    if (_hover >= rows)
        _hover = -1;
    // The current row is kept within the rows, which makes it -1 when the model empties.
    if (_current >= rows)
        _current = rows - 1;
    // updateGeometry makes the layout ask for the new height.
    updateGeometry();
    update();
}

void ModelRows::_setHover(int row)
{
    if (row == _hover)
        return;
    _hover = row;
    update();
}

void ModelRows::_setCurrent(int row)
{
    if (row == _current)
        return;
    _current = row;
    _chosen = _firstChoice();
    // A keyboard move brings the new row into view.
    _showRow(row);
    update();
}

void ModelRows::_showRow(int row)
{
    const QRect band = rowRect(row);
    if (band.isEmpty())
        return;
    // The nearest enclosing QScrollArea whose widget contains this one; other scroll areas on the
    // way up are passed over.
    for (QWidget *up = parentWidget(); up; up = up->parentWidget()) {
        auto *area = qobject_cast<QScrollArea *>(up);
        if (!area || !area->widget() || !area->widget()->isAncestorOf(this))
            continue;
        const QPoint centre = mapTo(area->widget(), band.center());
        // Centred on the band, with a vertical margin of half its height plus one, so the whole
        // band comes into view.
        area->ensureVisible(centre.x(), centre.y(), 0, band.height() / 2 + 1);
        return;
    }
}

void paintRowCard(QPainter *painter, const QRect &box, QStyle::State state)
{
    const ThemeColors colours = currentColors();
    // The border is the outer shape filled, the surface the inner one over
    // it: two fills cost a list of cards far less than a stroked outline.
    QPainterPath outer;
    outer.addRoundedRect(QRectF(box), 18, 18);
    QPainterPath inner;
    inner.addRoundedRect(QRectF(box).adjusted(1, 1, -1, -1), 17, 17);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->fillPath(outer, colours.cardBorder);
    painter->fillPath(inner, colours.surface);
    // A pressed card takes the stronger tint in place of the hover or focus tint.
    if (state & QStyle::State_Sunken)
        painter->fillPath(inner, tint(0.14));
    else if (state & (QStyle::State_MouseOver | QStyle::State_HasFocus))
        painter->fillPath(inner, tint(0.07));
    painter->restore();
    // Drawn after the restore, on the whole box, so the mark lies over the card's border.
    if (state & QStyle::State_HasFocus)
        paintFocusMark(painter, QRectF(box), 18);
}

} // namespace velmora

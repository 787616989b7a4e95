/*
 * Holds a long list of cards inside a scroll area, making them lazily and laying them out by hand.
 * _fill makes cards through the Maker until their end lies one view height past the view's bottom.
 * _at measures card heights and caches them per width for heightForWidth and _place. _place sets
 * each card's geometry and hides cards far from the view. Scrolling, resizes and showing queue one
 * merged _fill through _later, while a card's own LayoutRequest clears its cached height and posts
 * a LayoutRequest that event() answers by placing again.
 */
#include "ui/common/growing_column.h"

#include <QCoreApplication>
#include <QEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>

namespace velmora {

namespace {

// Three widths at most stay cached, and the one asked for least recently is dropped first.
constexpr int kWidthsKept = 3;

int heightAt(QWidget *widget, int width)
{
    // A card without height-for-width, or one answering -1, gives its size hint's height instead;
    // a negative result becomes 0.
    const int forWidth = widget->hasHeightForWidth() ? widget->heightForWidth(width) : -1;
    return qMax(0, forWidth >= 0 ? forWidth : widget->sizeHint().height());
}

} // namespace

GrowingColumn::GrowingColumn(QScrollArea *area, int spacing, QWidget *parent)
    : QWidget(parent), _area(area), _spacing(spacing)
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Lets the scroll area's layout ask heightForWidth, so the column's height follows its width.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    if (area) {
        // A scroll changes which cards lie near the view, so they are placed again at once, and
        // more may need making.
        connect(area->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] {
            _place();
            _later();
        });
        connect(area->verticalScrollBar(), &QScrollBar::rangeChanged, this, [this] { _later(); });
        area->viewport()->installEventFilter(this);
    }
}

void GrowingColumn::reset(int count, Maker make)
{
    for (QWidget *card : std::as_const(_cards)) {
        card->removeEventFilter(this);
        // Hidden at once, so the old cards are gone from view before their deferred deletion runs.
        card->hide();
        card->deleteLater(); // its own button may be what led here
    }
    _cards.clear();
    _measured.clear();
    // A negative count is taken as 0.
    _count = qMax(0, count);
    _make = std::move(make);
    updateGeometry();
    _fill();
}

QWidget *GrowingColumn::card(int index) const
{
    return index >= 0 && index < _cards.size() ? _cards.at(index) : nullptr;
}

const GrowingColumn::Measured &GrowingColumn::_at(int width, bool exact) const
{
    qsizetype found = -1;
    for (qsizetype i = 0; i < _measured.size(); ++i)
        if (_measured.at(i).width == width)
            found = i;
    // A new width goes to the front and the oldest beyond three is dropped; a known width moves to
    // the front, so first() is always the entry for `width`.
    if (found < 0) {
        _measured.prepend(Measured{width, {}, {}, -1});
        if (_measured.size() > kWidthsKept)
            _measured.removeLast();
    } else if (found > 0) {
        _measured.move(found, 0);
    }
    Measured &measured = _measured.first();
    // Cards made since this width was last measured get -1 entries, and their arrival voids the
    // cached total.
    while (measured.heights.size() < _cards.size()) {
        measured.heights.append(-1);
        measured.guessed.append(false);
        measured.total = -1;
    }
    // An exact request never returns a total built on guessed heights.
    if (exact && measured.guessed.contains(true))
        measured.total = -1;
    if (measured.total >= 0)
        return measured;
    // A width the column does not have (the layout trying it without a
    // scroll bar) takes the heights at the column's own width, where known.
    const Measured *own = nullptr;
    for (qsizetype i = 1; i < _measured.size(); ++i)
        if (_measured.at(i).width == this->width())
            own = &_measured.at(i);
    int total = 0;
    for (qsizetype i = 0; i < _cards.size(); ++i) {
        if (measured.heights.at(i) < 0 || (exact && measured.guessed.at(i))) {
            // Only a non-exact width borrows heights: the layout trying 384 while the column is
            // 400 wide takes the heights known at 400 instead of measuring every card at 384.
            const bool guess = !exact && own && i < own->heights.size() && own->heights.at(i) >= 0;
            measured.heights[i] = guess ? own->heights.at(i) : heightAt(_cards.at(i), width);
            measured.guessed[i] = guess;
        }
        // Spacing lies only between cards: three cards 50 high with spacing 8 total 50+8+50+8+50 =
        // 166.
        total += measured.heights.at(i) + (i > 0 ? _spacing : 0);
    }
    measured.total = total;
    return measured;
}

int GrowingColumn::heightForWidth(int width) const
{
    // Exact at the column's own width, or before it has any width.
    return _at(width, width == this->width() || this->width() <= 0).total;
}

QSize GrowingColumn::sizeHint() const
{
    // With no width yet the hint is measured at 400.
    const int width = this->width() > 0 ? this->width() : 400;
    return QSize(width, heightForWidth(width));
}

QSize GrowingColumn::minimumSizeHint() const
{
    return QSize(0, 0);
}

bool GrowingColumn::event(QEvent *event)
{
    // A card's own layout changed: its height is measured again.
    if (event->type() == QEvent::LayoutRequest) {
        updateGeometry();
        _place();
    }
    return QWidget::event(event);
}

bool GrowingColumn::eventFilter(QObject *watched, QEvent *event)
{
    if (_area && watched == _area->viewport() && event->type() == QEvent::Resize) {
        _later();
    } else if (event->type() == QEvent::LayoutRequest && !_placing) {
        const qsizetype index = _cards.indexOf(static_cast<QWidget *>(watched));
        if (index >= 0) {
            for (Measured &measured : _measured) {
                if (index < measured.heights.size())
                    measured.heights[index] = -1;
                measured.total = -1;
            }
            // The placing runs later in event(), once for the posted request, not inside the
            // card's event.
            _placeLater();
        }
    }
    return QWidget::eventFilter(watched, event);
}

void GrowingColumn::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    _place();
    _later();
}

void GrowingColumn::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    _later();
}

void GrowingColumn::_placeLater()
{
    QCoreApplication::postEvent(this, new QEvent(QEvent::LayoutRequest));
}

void GrowingColumn::_place()
{
    const int width = this->width();
    if (width <= 0)
        return;
    const Measured &measured = _at(width, true);
    // Only the cards near the view are shown: Qt walks every shown child
    // when it paints and when one moves, so a thousand shown cards would
    // make each scroll step slow. A view's height above and below stays shown.
    QRect near;
    if (_area && _area->viewport()->isAncestorOf(this)) {
        const QWidget *view = _area->viewport();
        // How far the view has scrolled into the column: scrolled 500 down, the column's origin
        // maps to -500, so top is 500.
        const int top = -mapTo(view, QPoint(0, 0)).y();
        // From one view height above the visible top to one below its bottom: a view 600 high at
        // top 500 keeps y -100 to 1700 shown.
        near = QRect(0, top - view->height(), width, 3 * view->height());
    }
    _placing = true;
    int top = 0;
    for (qsizetype i = 0; i < _cards.size(); ++i) {
        QWidget *card = _cards.at(i);
        const QRect box(0, top, width, measured.heights.at(i));
        if (card->geometry() != box)
            card->setGeometry(box);
        // With no area, or the column outside its viewport, near stays null and every card is
        // shown.
        card->setVisible(near.isNull() || near.intersects(box));
        top += measured.heights.at(i) + _spacing;
    }
    _placing = false;
}

void GrowingColumn::_later()
{
    // Any number of triggers in one turn of the event loop lead to a single fill.
    if (_asked)
        return;
    _asked = true;
    QTimer::singleShot(0, this, [this] { _fill(); });
}

void GrowingColumn::_fill()
{
    _asked = false;
    // Nothing is made while hidden; showEvent asks again once the column is shown.
    if (!_area || !_make || _cards.size() >= _count || !isVisible())
        return;
    QWidget *view = _area->viewport();
    if (!view->isAncestorOf(this))
        return;
    const int width = this->width() > 0 ? this->width() : view->width();
    // Where the column's end lies in the view: its top there (the geometry of
    // the last layout) and the height its cards take at this width.
    int bottom = mapTo(view, QPoint(0, 0)).y() + _at(width, true).total;
    // Two view heights below the view's top is one view height past its bottom.
    const int wanted = 2 * view->height();
    while (_cards.size() < _count && bottom <= wanted) {
        QWidget *card = _make(int(_cards.size()));
        // A null from the maker still takes its index, as an empty widget.
        if (!card)
            card = new QWidget;
        card->setParent(this);
        card->ensurePolished(); // measured in the style sheet's fonts and margins
        card->installEventFilter(this);
        _cards.append(card);
        // _at gives the new card a -1 entry and measures it at once, so only its height is added
        // here.
        bottom += _spacing + _at(width, true).heights.constLast();
    }
    updateGeometry();
    _place();
}

} // namespace velmora

#pragma once

#include <QList>
#include <QPoint>
#include <QPointer>
#include <QStyle>
#include <QWidget>

#include <functional>

class QAbstractItemDelegate;
class QAbstractItemModel;
class QPainter;

namespace velmora {

// The rows of a model, each painted by a delegate: the list form for more
// rows than a widget per row can carry. It does not scroll by itself: it is
// as tall as its rows at its width (height for width), for the page's own
// scroll area, and paints only the rows in view. A row is the index of its
// first column; its height is the delegate's sizeHint, whose option's rect
// carries the view's width. Hover and the keyboard's current row are tinted;
// a click (not a drag), Enter or Space taps the row; Up and Down move.
class ModelRows : public QWidget {
    Q_OBJECT

public:
    // Thin lines between rows, `indent` from the left (a list card), or above
    // every row, the first included (the bands under a table's header); or
    // none and no tint either: each row is a card the delegate paints
    // (paintRowCard), its hover, press and focus read from the option's state.
    enum class Lines { between, above, none };

    // Neither the model nor the delegate is owned.
    ModelRows(QAbstractItemModel *model, QAbstractItemDelegate *delegate, std::function<void(int)> onTap,
              QWidget *parent = nullptr);

    void setLines(Lines lines, int indent = 0);
    // For rows that hold several targets: a click runs `onClick` with its
    // row and where it fell, from the row's top left, instead of the tap
    // (Enter and Space still tap).
    void setClickAt(std::function<void(int row, QPoint at)> onClick);
    // The tint of the last row follows a card's rounded bottom corners.
    void setBottomRadius(int radius);

    int rowCount() const;
    // The rectangle of `row` at the current width; empty when out of range.
    QRect rowRect(int row) const;
    // The row at `point`, or -1.
    int rowAt(QPoint point) const;
    int currentRow() const { return _current; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    // The tops of the rows (and the end of the last) at `width`, measured once
    // per width; the last few widths are kept, since a layout asks for more
    // than one (with and without a scroll bar).
    const QList<int> &_tops(int width) const;
    void _changed();
    void _setHover(int row);
    void _setCurrent(int row);
    void _showRow(int row);

    QPointer<QAbstractItemModel> _model;
    QPointer<QAbstractItemDelegate> _delegate;
    std::function<void(int)> _onTap;
    std::function<void(int, QPoint)> _onClickAt;
    Lines _lines = Lines::between;
    int _indent = 0;
    int _bottomRadius = 0;
    int _hover = -1;
    int _current = -1;
    int _pressed = -1;
    QPoint _pressedAt;
    struct Measured {
        int width;
        QList<int> tops;
    };
    mutable QList<Measured> _measured; // the latest first
};

// The card of a row of ModelRows without lines: the theme's card (surface,
// border, 18-pixel corners) in `box`, tinted as a band is while `state` holds
// State_MouseOver or State_HasFocus, and deeper with State_Sunken.
void paintRowCard(QPainter *painter, const QRect &box, QStyle::State state);

} // namespace velmora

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
// carries the view's width. Hover and the keyboard's current row are tinted,
// and while the list has the focus the current row carries the focus mark
// (paintFocusMark; a card of its own marks itself, paintRowCard); a click
// (not a drag), Enter or Space taps the row; Up and Down move.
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
    // For rows that hold buttons of their own (a buyer's call and send):
    // `buttons` gives where each lies in a row of `size`, from the row's top
    // left, in their order, and `onPress` runs one. Left and Right choose a
    // button of the current row (the first at first, or the row itself when
    // the list has a tap), Enter and Space press the chosen one, a click
    // presses the button it began and ended on, and the chosen button carries
    // the focus mark while the list has the focus.
    void setRowButtons(std::function<QList<QRect>(int row, QSize size)> buttons,
                       std::function<void(int row, int button)> onPress);
    // The tint of the last row follows a card's rounded bottom corners.
    void setBottomRadius(int radius);

    int rowCount() const;
    // The rectangle of `row` at the current width; empty when out of range.
    QRect rowRect(int row) const;
    // The row at `point`, or -1.
    int rowAt(QPoint point) const;
    int currentRow() const { return _current; }
    // The button of the current row that Enter presses, or -1: the row itself.
    int chosenButton() const { return _chosen; }
    // Where the current row's chosen button lies in the list; empty without one.
    QRect chosenButtonRect() const;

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
    // The button of `row` at `point` of the list, or -1.
    int _buttonAt(int row, QPoint point) const;
    int _firstChoice() const { return _onTap || !_buttons ? -1 : 0; }

    QPointer<QAbstractItemModel> _model;
    QPointer<QAbstractItemDelegate> _delegate;
    std::function<void(int)> _onTap;
    std::function<void(int, QPoint)> _onClickAt;
    std::function<QList<QRect>(int, QSize)> _buttons;
    std::function<void(int, int)> _onPress;
    Lines _lines = Lines::between;
    int _indent = 0;
    int _bottomRadius = 0;
    int _hover = -1;
    int _current = -1;
    int _chosen = -1;
    int _pressed = -1;
    int _pressedButton = -1;
    QPoint _pressedAt;
    struct Measured {
        int width;
        QList<int> tops;
    };
    mutable QList<Measured> _measured; // the latest first
};

// The card of a row of ModelRows without lines: the theme's card (surface,
// border, 18-pixel corners) in `box`, tinted as a band is while `state` holds
// State_MouseOver or State_HasFocus, and deeper with State_Sunken; with
// State_HasFocus it carries the focus mark.
void paintRowCard(QPainter *painter, const QRect &box, QStyle::State state);

} // namespace velmora

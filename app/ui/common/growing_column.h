#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>

class QScrollArea;

namespace velmora {

// The cards of a long list inside a page's scroll area, made as they scroll
// into view: of `count` cards it holds those from the first down to a view's
// height past the bottom of the area's view, and makes the next ones as the
// view comes near their end (on scrolling, a resize, being shown). Cards are
// `spacing` apart, as wide as the column. It places them itself, each
// measured once per width (again only after its own layout changed), so a
// page holding a thousand of them lays out in the time of a few.
class GrowingColumn : public QWidget {
    Q_OBJECT

public:
    using Maker = std::function<QWidget *(int index)>;

    GrowingColumn(QScrollArea *area, int spacing, QWidget *parent = nullptr);

    // Drops every card and starts again with `count` cards that `make`
    // builds (the column owns what it gives).
    void reset(int count, Maker make);

    int count() const { return _count; }
    // How many cards are made so far, from the first.
    int made() const { return int(_cards.size()); }
    QWidget *card(int index) const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    struct Measured {
        int width;
        QList<int> heights; // -1: to be measured again
        QList<bool> guessed; // taken from the column's own width, not measured
        int total = -1;      // the column's height; -1 while unknown
    };
    // The heights at `width`, every card measured (`exact`) or, for a width
    // the column does not have, taken from its own width where known; the
    // last few widths are kept, since a layout asks for more than one (with
    // and without a scroll bar).
    const Measured &_at(int width, bool exact) const;
    void _placeLater();
    void _place();
    // Asks for a fill once the event loop turns (calls coalesce).
    void _later();
    // Makes cards until their end lies past the view's bottom and a view's height.
    void _fill();

    QPointer<QScrollArea> _area;
    int _spacing;
    int _count = 0;
    Maker _make;
    QList<QWidget *> _cards;
    mutable QList<Measured> _measured; // the latest first
    bool _asked = false;
    bool _placing = false;
};

} // namespace velmora

#pragma once

#include <QLayout>
#include <QList>

namespace velmora {

// Lays its items out left to right in rows that wrap at the available width,
// `spacing` apart within a row and `rowSpacing` between rows.
class FlowLayout : public QLayout {
public:
    FlowLayout(int spacing, int rowSpacing, QWidget *parent = nullptr);
    ~FlowLayout() override;

    void addItem(QLayoutItem *item) override;
    int count() const override;
    QLayoutItem *itemAt(int index) const override;
    QLayoutItem *takeAt(int index) override;

    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize minimumSize() const override;
    QSize sizeHint() const override;
    void setGeometry(const QRect &rect) override;

    // Centres each row in the width instead of starting it at the left.
    void setCentred(bool centred);

private:
    // Places the items in `rect` (only measures unless `apply`); the height used.
    int _arrange(const QRect &rect, bool apply) const;

    QList<QLayoutItem *> _items;
    int _spacing;
    int _rowSpacing;
    bool _centred = false;
};

} // namespace velmora

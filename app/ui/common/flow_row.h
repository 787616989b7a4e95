#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

namespace velmora {

// Widgets side by side at their own sizes, going on in a new line where the
// width runs out; as high as its lines.
class FlowRow : public QWidget {
    Q_OBJECT

public:
    explicit FlowRow(int spacing = 12, QWidget *parent = nullptr);

    // Adds `widget` at the end; the row owns it.
    void add(QWidget *widget);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    // Places the widgets for `width` (only measures when `apply` is false); the height taken.
    int _lay(int width, bool apply) const;

    int _spacing;
    QList<QPointer<QWidget>> _items;
};

} // namespace velmora

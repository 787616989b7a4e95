#pragma once

#include <QPixmap>
#include <QWidget>

namespace velmora {

// The logo: the mark in a white box `size` wide, then the product name in two
// colours, as wide as its content.
class Brand : public QWidget {
    Q_OBJECT

public:
    explicit Brand(int size, QWidget *parent = nullptr);

    int logoSize() const { return _size; }
    QFont nameFont() const;

    // The name in white and light blue, as on a dark background, whatever the theme.
    void setOnDark(bool onDark);
    // The mark's box alone, without the name.
    void setNameShown(bool shown);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int _size;
    QPixmap _mark;
    bool _onDark = false;
    bool _nameShown = true;
};

} // namespace velmora

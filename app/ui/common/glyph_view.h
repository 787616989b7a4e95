#pragma once

#include "ui/common/icons.h"

#include <QColor>
#include <QWidget>

#include <variant>

namespace velmora {

// One icon font glyph shown at a fixed size, in a fixed colour or in a tone
// that follows the theme.
class GlyphView : public QWidget {
    Q_OBJECT

public:
    GlyphView(QString name, int size, QColor color, QWidget *parent = nullptr);
    GlyphView(QString name, int size, Tone tone, QWidget *parent = nullptr);

    QString name() const { return _name; }
    QColor color() const;
    void setColor(QColor color);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString _name;
    int _size;
    std::variant<QColor, Tone> _colour;
};

} // namespace velmora

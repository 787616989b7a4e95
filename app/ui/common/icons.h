#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QString>

class QPainter;
class QRectF;

namespace velmora {

// Colours that follow the theme: an icon given a tone is drawn in the tone's
// colour of the theme that is current when it is painted.
enum class Tone { text, muted, primary, onPrimary };

QColor toneColor(Tone tone);

// The code point of an icon font glyph by its name ("check_circle",
// "wifi_off"); 0 for an unknown name.
char32_t iconCodepoint(const QString &name);

// Draws one glyph of the icon font centred in `box`, `size` pixels high.
void paintIcon(QPainter *painter, const QRectF &box, const QString &name, qreal size, const QColor &color,
               bool outlined = false);

// A picture of the glyph, sharp at the screen's pixel ratio.
QPixmap iconPixmap(const QString &name, int size, const QColor &color, bool outlined = false);

// An icon drawn from the icon font at whatever size it is shown.
QIcon icon(const QString &name, int size, const QColor &color, bool outlined = false);
QIcon icon(const QString &name, int size, Tone tone, bool outlined = false);

} // namespace velmora

#pragma once

#include <QFont>
#include <QString>

namespace velmora {

// Registers the committed text fonts (Inter 500/600/700, Plus Jakarta Sans
// 800) with the application's font database. Runs once per application
// object; true when every file loaded. The filled and the outlined icon
// font are each registered by the first iconFamily() call for it.
bool loadFonts();

// Makes the app's Qt resources (":/assets/...") available.
void ensureAssets();

// The family names the font files carry.
QString bodyFamily();
QString headingFamily();
QString iconFamily(bool outlined = false);

// Sizes are logical pixels.
QFont bodyFont(qreal size, int weight = 500);
QFont headingFont(qreal size);

} // namespace velmora

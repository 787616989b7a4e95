#pragma once

#include <QColor>
#include <QPalette>
#include <QString>

class QAbstractButton;
class QWidget;

namespace velmora {

// The brand palette.
struct BrandColors {
    static constexpr QRgb blue = 0xFF1A7AB5;      // primary, links, selection, in progress
    static constexpr QRgb lightBlue = 0xFF5DB2E6; // primary on dark; second half of the name on dark
    static constexpr QRgb navy = 0xFF082433;      // splash, lock screen, sidebar; light text colour
    static constexpr QRgb gold = 0xFFD4A62A;      // lock button, selected scan tab
    static constexpr QRgb onNavy = 0xFFB8CEDF;    // light text on navy
};

// One meaning each, on every screen.
struct StatusColors {
    static constexpr QRgb done = 0xFF177D48;      // completed, paid, money in, a positive change
    static constexpr QRgb failed = 0xFFC0392B;    // failed, error, destructive, error bar, badge
    static constexpr QRgb waiting = 0xFFB7791F;   // waiting, pending
    static constexpr QRgb progress = 0xFF1A7AB5;  // in progress, informational
    static constexpr QRgb cancelled = 0xFF7A8A99; // cancelled, expired, inactive
};

// The tones of notice boxes.
struct NoticeTones {
    static constexpr QRgb info = 0xFF15608F;
    static constexpr QRgb warning = 0xFF7A5B00;
    static constexpr QRgb urgent = 0xFF9B1C1C;
};

// The colours of one brightness.
struct ThemeColors {
    QColor primary;
    QColor onPrimary;
    QColor surface;
    QColor page;
    QColor text;
    QColor appBar;
    QColor cardBorder;
    QColor fieldFill;
    QColor fieldBorder;
    QColor muted;
};

ThemeColors themeColors(bool dark);

// A complete theme: the palette for the Fusion style and the style sheet.
struct Theme {
    bool dark = false;
    ThemeColors colors;
    QPalette palette;
    QString styleSheet;
};

Theme velmoraTheme(bool dark);

// Installs the theme on the application (Fusion style, palette, style sheet,
// default font) and remembers its brightness. Loads the fonts first.
void applyTheme(bool dark);

// The brightness of the theme applied last; light before any.
bool isDarkTheme();

// The colours of the theme applied last.
ThemeColors currentColors();

// The secondary text colour of the current theme. `context` may be null.
QColor muted(const QWidget *context);

// `from` moved `amount` (0 to 1) of the way toward `to`, alpha included.
QColor mix(const QColor &from, const QColor &to, qreal amount);

// "rgba(r, g, b, a)" for style sheets.
QString cssColor(const QColor &color);

// The button styles of the theme's style sheet; each shows the kit's focus
// mark (focus_mark.h) while it has the keyboard focus.
enum class ButtonKind { filled, outlined, text };
void setButtonKind(QAbstractButton *button, ButtonKind kind);

// Marks a label (or any widget drawing text) as secondary text.
void setMuted(QWidget *widget, bool muted = true);

// The colour of a widget's text: the normal text colour, the status colour
// of done, completed and money received, or the red of failures and errors.
enum class TextTone { normal, done, failed };
void setTextTone(QWidget *widget, TextTone tone);

// One of the named looks of the theme's style sheet: "badge" (the unread
// count), "avatar" (the member's initials), "lockTitle", "lockText" and
// "unlock" (the lock screen on navy); "field" (a text field), "chip" (a
// checkable push button; with the property "shaded" true, semibold text that
// shades under the pointer), "segment" (a tool button in a row of choices, its
// "edge" "first", "middle" or "last"), "tonal" (an icon button on a tint),
// "fab" (the floating action button), "infoBand" (a box tinted blue),
// "divider" (a line between rows of a card), "filledIcon" (a round icon
// button on the primary colour).
void setLook(QWidget *widget, const QString &look);

} // namespace velmora

/*
 * Builds and applies the app's light and dark themes. themeColors gives the base colours, and
 * paletteFor and styleSheetFor derive a QPalette and one style sheet from them. applyTheme
 * installs Fusion once, then the body font, the palette and the sheet on the application. The
 * sheet is written with @names, which are replaced by CSS rgba() values and font families. It is
 * then extended with the dialog rules, the legend rule and the sale rules, in that order. Widgets
 * pick their rules through dynamic properties (kind, look, tone, muted), which the setters here
 * set before repolishing the widget.
 */
#include "ui/common/theme.h"

#include "ui/common/focus_mark.h"
#include "ui/common/fonts.h"

#include <QAbstractButton>
#include <QApplication>
#include <QStyle>
#include <QStyleFactory>
#include <QVariant>
#include <QWidget>

namespace velmora {

namespace {

// Application property holding whether the dark theme was applied last; isDarkTheme reads it.
constexpr const char *kDark = "velmoraDarkTheme";
// Half the height of the kit's tallest button: its focus ring comes out a pill.
constexpr qreal kPillRound = 26;
// Application property set on the first applyTheme, so later theme switches do not create a new
// style each time.
constexpr const char *kFusion = "velmoraFusion";

QColor rgb(QRgb value)
{
    // fromRgba takes the top byte as alpha, so the 0xFF… constants here are opaque.
    return QColor::fromRgba(value);
}

QColor withAlpha(QColor color, qreal alpha)
{
    // Replaces the alpha rather than scaling it: withAlpha(text, 0.38) is 38 per cent opaque
    // whatever alpha the text had.
    color.setAlphaF(float(alpha));
    return color;
}

// The same roles are set in all three groups, so a window that loses focus keeps its colours. Only
// the text roles and Highlight differ when Disabled, at 38 per cent of the text or primary colour.
QPalette paletteFor(const ThemeColors &c, bool dark)
{
    QPalette p;
    const QColor disabledText = withAlpha(c.text, 0.38);
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        const bool disabled = group == QPalette::Disabled;
        p.setColor(group, QPalette::Window, c.page);
        p.setColor(group, QPalette::WindowText, disabled ? disabledText : c.text);
        p.setColor(group, QPalette::Base, c.fieldFill);
        // Same colour as the sheet's @headerBand, so alternating rows and table headers share one
        // band.
        p.setColor(group, QPalette::AlternateBase, dark ? rgb(0xFF0F2436) : rgb(0xFFF3F7FB));
        p.setColor(group, QPalette::Text, disabled ? disabledText : c.text);
        p.setColor(group, QPalette::PlaceholderText, c.muted);
        p.setColor(group, QPalette::Button, c.surface);
        p.setColor(group, QPalette::ButtonText, disabled ? disabledText : c.text);
        p.setColor(group, QPalette::BrightText, Qt::white);
        p.setColor(group, QPalette::Highlight, disabled ? withAlpha(c.primary, 0.38) : c.primary);
        p.setColor(group, QPalette::HighlightedText, c.onPrimary);
        p.setColor(group, QPalette::Link, c.primary);
        p.setColor(group, QPalette::LinkVisited, c.primary);
        // Tooltips invert the page, with text colour as fill and page colour as text, as the
        // sheet's QToolTip rule does.
        p.setColor(group, QPalette::ToolTipBase, c.text);
        p.setColor(group, QPalette::ToolTipText, c.page);
        // In dark mode the surface is lightened 12 per cent toward white, since plain white would
        // glare on navy.
        p.setColor(group, QPalette::Light, dark ? mix(c.surface, Qt::white, 0.12) : Qt::white);
        p.setColor(group, QPalette::Midlight, mix(c.surface, c.cardBorder, 0.5));
        p.setColor(group, QPalette::Mid, c.fieldBorder);
        p.setColor(group, QPalette::Dark, mix(c.fieldBorder, c.text, 0.3));
        p.setColor(group, QPalette::Shadow, withAlpha(Qt::black, dark ? 0.6 : 0.25));
    }
    return p;
}

// The confirmation dialog: its card, its compact filled button and the red
// of a destructive confirm.
QString dialogRules(const ThemeColors &c)
{
    // Only the danger red is fixed; the card fill and the disabled colours follow the theme passed
    // in.
    const QColor danger = rgb(StatusColors::failed);
    // The arg call below fills %1 to %6: the card surface, the red, the red darkened 8 and 16 per
    // cent for hover and pressed, and the text at 12 and 38 per cent for a disabled button.
    return QStringLiteral(R"(
QFrame#dialogCard { background: %1; border: none; border-radius: 28px; }
QFrame#dialogCard QPushButton[kind="filled"] { min-height: 40px; border-radius: 20px; padding: 0px 24px; font-size: 14px; }
QPushButton[kind="filled"][danger="true"] { background: %2; color: white; }
QPushButton[kind="filled"][danger="true"]:hover { background: %3; }
QPushButton[kind="filled"][danger="true"]:pressed { background: %4; }
QPushButton[kind="filled"][danger="true"]:disabled { background: %5; color: %6; }
)")
        .arg(cssColor(c.surface), cssColor(danger), cssColor(mix(danger, Qt::black, 0.08)),
             cssColor(mix(danger, Qt::black, 0.16)), cssColor(withAlpha(c.text, 0.12)),
             cssColor(withAlpha(c.text, 0.38)));
}

// The counter till, always on navy or green, and the payment request's
// error box and green paid page.
QString saleRules()
{
    // Takes no theme: these screens use brand and status colours only, the same in light and dark.
    const QColor gold = rgb(BrandColors::gold);
    const QColor navy = rgb(BrandColors::navy);
    const QColor done = rgb(StatusColors::done);
    const QColor failed = rgb(StatusColors::failed);
    const QColor lightRed = rgb(0xFFFF8A80);
    const QColor white(Qt::white);
    // These rules come last in the whole sheet, so they win over earlier rules of equal
    // specificity.
    QString rules = QStringLiteral(R"(
QWidget#tillScreen QLabel { color: white; }
QWidget#tillScreen QLabel[look="tillPale"] { color: @onNavy; }
QWidget#tillScreen QLabel[look="tillZero"] { color: @zero; }
QWidget#tillScreen QLabel[look="tillError"] { color: @lightRed; }
QWidget#tillScreen QFrame#tillQrCard { background: white; border: none; border-radius: 20px; }
QWidget#tillScreen QFrame#tillQrCard QLabel { color: @navy; }
QWidget#tillScreen QToolButton[flat="true"]:hover { background: @whiteHover; }
QWidget#tillScreen QToolButton[flat="true"]:pressed { background: @whitePressed; }
QWidget#spikaScreen QLabel { color: white; }
QWidget#spikaScreen QLabel[look="spikaPale"] { color: @onNavy; }
QWidget#spikaScreen QLabel[look="spikaGold"] { color: @gold; }
QWidget#spikaScreen QFrame#spikaVoiceOff { background: @goldTint; border: none; border-radius: 14px; }
QWidget#spikaScreen QFrame#spikaRow { background: @whiteRow; border: none; border-radius: 14px; }
QWidget#spikaScreen QPushButton[kind="text"] { color: @gold; }
QWidget#spikaScreen QPushButton[kind="text"]:hover { background: @whiteHover; }
QWidget#spikaScreen QScrollArea, QWidget#spikaScreen #qt_scrollarea_viewport, QWidget#spikaScreen #spikaList { background: transparent; border: none; }
QWidget#spikaScreen QToolButton[flat="true"]:hover { background: @whiteHover; }
QWidget#spikaScreen QToolButton[flat="true"]:pressed { background: @whitePressed; }
QWidget#spikaScreen QScrollBar:vertical { background: transparent; width: 6px; margin: 0px; }
QWidget#spikaScreen QScrollBar::handle:vertical { background: @whiteHover; border-radius: 3px; min-height: 24px; }
QWidget#spikaScreen QScrollBar::add-line:vertical, QWidget#spikaScreen QScrollBar::sub-line:vertical { height: 0px; }
QWidget#spikaScreen QScrollBar::add-page:vertical, QWidget#spikaScreen QScrollBar::sub-page:vertical { background: transparent; }
QPushButton[look="tillKey"] {
    background: @whiteKey; color: white; border: none; border-radius: 16px; outline: none; min-height: 56px;
    font-family: "@body"; font-size: 26px; font-weight: 600;
}
QPushButton[look="tillKey"]:hover { background: @whiteHover; }
QPushButton[look="tillKey"]:pressed { background: @whitePressed; }
QPushButton[look="gold"] {
    background: @gold; color: @navy; border: none; border-radius: 16px; outline: none; padding: 0px 20px;
    font-family: "@body"; font-size: 17px; font-weight: 700;
}
QPushButton[look="gold"]:hover { background: @goldHover; }
QPushButton[look="gold"]:disabled { background: @goldDisabled; color: @navyDisabled; }
QPushButton[look="onGreen"] {
    background: white; color: @done; border: none; border-radius: 16px; outline: none; padding: 0px 20px;
    font-family: "@body"; font-size: 17px; font-weight: 700;
}
QPushButton[look="onGreen"]:pressed { background: @whitePressedSolid; }
QPushButton[look="outlinedWhite"] {
    background: transparent; color: white; border: 1px solid white; border-radius: 25px; outline: none; padding: 0px 20px;
    font-family: "@body"; font-size: 15px; font-weight: 600;
}
QPushButton[look="outlinedWhite"]:pressed { background: @whiteHover; }
QPushButton[look="tillCancel"], QPushButton[look="danger"] {
    background: transparent; border: none; border-radius: 20px; outline: none; min-height: 40px; padding: 0px 12px;
    font-family: "@body"; font-size: 14px; font-weight: 600;
}
QPushButton[look="tillCancel"] { color: @lightRed; }
QPushButton[look="tillCancel"]:hover { background: @whiteHover; }
QPushButton[look="danger"] { color: @failed; }
QPushButton[look="danger"]:hover { background: @failedHover; }
QLineEdit[look="tillPhone"] {
    background: white; color: @navy; border: none; border-radius: 14px; padding: 0px 16px; min-height: 52px;
    font-size: 17px;
}
QLabel[look="errorBox"] { color: @failed; background: @failedPale; border-radius: 12px; padding: 12px 14px; }
QLabel[look="onGreen"], #appBarTitle[look="onGreen"] { color: white; }
QLabel[look="onGreenPale"] { color: @greenPale; }
#appBar[look="paid"] { background: @done; }
)");
    // Names that begin with a shorter name come first, since each replace matches plain text.
    // Examples are @whitePressedSolid before @whitePressed, @goldDisabled before @gold, and
    // @failedHover before @failed.
    const std::pair<const char *, QColor> colours[] = {
        {"@whitePressedSolid", mix(white, done, 0.12)},
        {"@whitePressed", withAlpha(white, 0.22)}, {"@whiteHover", withAlpha(white, 0.14)},
        {"@whiteKey", withAlpha(white, 0.08)}, {"@whiteRow", withAlpha(white, 0.05)},
        {"@goldTint", withAlpha(gold, 0.18)},
        {"@goldDisabled", mix(gold, navy, 0.55)}, {"@goldHover", mix(gold, white, 0.12)},
        {"@navyDisabled", withAlpha(navy, 0.6)},
        {"@failedHover", withAlpha(failed, 0.08)}, {"@failedPale", withAlpha(failed, 0.08)},
        {"@greenPale", mix(white, done, 0.2)},
        {"@lightRed", lightRed}, {"@onNavy", rgb(BrandColors::onNavy)}, {"@zero", rgb(0xFF5F7D93)},
        {"@gold", gold}, {"@navy", navy}, {"@done", done}, {"@failed", failed},
    };
    // Each replace fills every occurrence in the string, so a name used in many rules is filled
    // everywhere at once.
    for (const auto &[name, colour] : colours)
        rules.replace(QLatin1String(name), cssColor(colour));
    rules.replace(QLatin1String("@body"), bodyFamily());
    return rules;
}

// Derives the state colours from the theme. Hover and pressed are primary at 7 and 14 per cent. A
// filled button's hover and pressed mix primary 8 and 16 per cent toward white in dark and toward
// black in light, so they lighten on navy and darken on white.
QString styleSheetFor(const ThemeColors &c, bool dark)
{
    const QColor headerBand = dark ? rgb(0xFF0F2436) : rgb(0xFFF3F7FB);
    const QColor rowLine = dark ? rgb(0xFF1C3348) : rgb(0xFFE1EAF2);
    const QColor hover = withAlpha(c.primary, 0.07);
    const QColor pressed = withAlpha(c.primary, 0.14);
    const QColor filledHover = mix(c.primary, dark ? Qt::white : Qt::black, 0.08);
    const QColor filledPressed = mix(c.primary, dark ? Qt::white : Qt::black, 0.16);
    const QColor disabledFill = withAlpha(c.text, 0.12);
    const QColor disabledText = withAlpha(c.text, 0.38);
    // Outlines use the muted colour at 55 per cent, softer than the field borders.
    const QColor outline = withAlpha(c.muted, 0.55);
    // The toast inverts the page: a light fill with navy text in dark, a navy fill with white text
    // in light.
    const QColor toastFill = dark ? rgb(0xFFE6EEF5) : rgb(BrandColors::navy);
    const QColor toastText = dark ? rgb(BrandColors::navy) : QColor(Qt::white);

    // Tokens such as @primary are replaced below. A later rule wins over an earlier one of equal
    // specificity.
    QString sheet = QStringLiteral(R"(
*[muted="true"] { color: @muted; }
QToolTip { color: @page; background: @text; border: none; padding: 4px 8px; }
#appBar { background: @appBar; }
#appBarTitle { font-family: "@heading"; font-size: 20px; font-weight: 800; color: @text; }
QFrame#card, QFrame[card="true"] { background: @surface; border: 1px solid @cardBorder; border-radius: 18px; }
QFrame#noteCard { background: @surface; border: 1px solid @cardBorder; border-radius: 18px; }
QFrame#noteCard[unread="true"] { background: @unreadSurface; }
QLineEdit, QPlainTextEdit, QTextEdit {
    background: @fieldFill; color: @text; border: 1px solid @fieldBorder; border-radius: 14px;
    padding: 16px; selection-background-color: @primary; selection-color: @onPrimary;
}
QLineEdit:focus, QPlainTextEdit:focus, QTextEdit:focus { border: 1px solid @primary; }
QLineEdit:disabled, QPlainTextEdit:disabled, QTextEdit:disabled { color: @disabledText; }
QLineEdit { lineedit-password-character: 8226; }
QPushButton[kind="filled"] {
    background: @primary; color: @onPrimary; border: none; border-radius: 26px; outline: none;
    min-height: 52px; padding: 0px 24px;
    font-family: "@body"; font-size: 16px; font-weight: 700;
}
QPushButton[kind="filled"]:hover { background: @filledHover; }
QPushButton[kind="filled"]:pressed { background: @filledPressed; }
QPushButton[kind="filled"]:disabled { background: @disabledFill; color: @disabledText; }
QPushButton[kind="filled"][spinning="true"]:disabled { color: transparent; }
QPushButton[kind="filled"][spinning="true"][danger="true"]:disabled { color: transparent; }
QPushButton[kind="outlined"] {
    background: transparent; color: @primary; border: 1px solid @outline; border-radius: 20px; outline: none;
    min-height: 40px; padding: 0px 20px;
    font-family: "@body"; font-size: 14px; font-weight: 600;
}
QPushButton[kind="outlined"]:hover { background: @hover; }
QPushButton[kind="outlined"]:pressed { background: @pressed; }
QPushButton[kind="outlined"]:disabled { color: @disabledText; border-color: @disabledFill; }
QPushButton[kind="outlined"][tall="true"] { min-height: 48px; border-radius: 25px; }
QPushButton[kind="text"] {
    background: transparent; color: @primary; border: none; border-radius: 20px; outline: none;
    min-height: 40px; padding: 0px 12px;
    font-family: "@body"; font-size: 14px; font-weight: 600;
}
QPushButton[kind="text"]:hover { background: @hover; }
QPushButton[kind="text"]:pressed { background: @pressed; }
QPushButton[kind="text"]:disabled { color: @disabledText; }
QToolButton[flat="true"] { background: transparent; border: none; border-radius: 18px; padding: 6px; }
QToolButton[flat="true"]:hover { background: @hover; }
QToolButton[flat="true"]:pressed { background: @pressed; }
*[deskBand="header"] { background: @headerBand; border-top-left-radius: 17px; border-top-right-radius: 17px; }
*[deskBand="row"] { background: transparent; border-top: 1px solid @rowLine; }
*[deskBand="row"][last="true"] { border-bottom-left-radius: 17px; border-bottom-right-radius: 17px; }
*[deskBand="row"]:hover { background: @hover; }
QFrame#sheetPanel { background: @surface; border: none; }
QFrame#sheetPanel[wide="false"] { border-top-left-radius: 28px; border-top-right-radius: 28px; }
QFrame#sheetPanel > QScrollArea, QFrame#sheetPanel > QScrollArea > #qt_scrollarea_viewport { background: transparent; }
QFrame#toast { background: @toastFill; border-radius: 8px; }
QFrame#toast[error="true"] { background: @failed; }
QFrame#toast[floating="false"] { border-radius: 0px; }
QFrame#toast QLabel { color: @toastText; font-size: 14px; }
QFrame#toast[error="true"] QLabel { color: white; }
QFrame#toast QPushButton { background: transparent; border: none; color: @toastAction; font-weight: 700; padding: 6px 10px; }
*[tone="done"] { color: @done; }
QFrame#gateResult QLabel { color: white; }
QFrame#gateResult QLabel[look="gateCode"] { color: rgba(255, 255, 255, 179); }
QLabel[look="brand"] { color: @blue; }
QToolButton[look="segment"][edge="middle"] { border-right: none; }
*[tone="failed"], QPushButton[kind="text"][tone="failed"] { color: @failed; }
QLabel[look="badge"] { background: @failed; color: white; border-radius: 8px; padding: 0px 4px; }
QToolButton[look="textButton"] { background: transparent; color: @primary; border: none; border-radius: 18px; padding: 6px 10px; }
QToolButton[look="textButton"]:hover { background: @hover; }
QToolButton[look="textButton"]:pressed { background: @pressed; }
QToolButton[look="avatar"] { background: @blue; color: white; border: none; border-radius: 18px; }
QLabel[look="lockTitle"] { color: white; }
QLabel[look="lockText"] { color: @onNavy; }
QPushButton[look="unlock"] { background: @gold; color: @navy; border: none; border-radius: 25px; padding: 0px 24px; }
QPushButton[look="unlock"]:disabled { background: @goldDisabled; }
QLabel[look="lockWhy"] { color: @gold; }
QPushButton[look="lockSignOut"] { background: transparent; color: white; border: 1px solid @onNavy; border-radius: 22px; padding: 0px 22px; }
QLabel#signInError { color: @failed; background: rgba(192, 57, 43, 26); border-radius: 12px; padding: 12px 14px; }
QPushButton#googleButton { min-height: 52px; border-radius: 26px; color: @text; font-size: 15px; font-weight: 700; }
QPushButton#googleButton:disabled { color: @disabledText; }
QFrame[look="siteRow"] { background: transparent; border: none; border-radius: 14px; }
QFrame[look="siteRow"]:hover, QFrame[look="siteRow"]:focus { background: @hover; }
#brandPanel QLabel { color: white; background: transparent; }
#brandPanel QLabel[look="brandLead"] { color: rgba(255, 255, 255, 199); }
#brandPanel QLabel[look="brandSub"] { color: rgba(255, 255, 255, 166); }
#brandPanel QLabel[look="brandFoot"] { color: rgba(255, 255, 255, 153); }
#brandPanel QScrollBar:vertical { background: transparent; width: 6px; margin: 0px; }
#brandPanel QScrollBar::handle:vertical { background: rgba(255, 255, 255, 64); border-radius: 3px; min-height: 24px; }
#brandPanel QScrollBar::add-line:vertical, #brandPanel QScrollBar::sub-line:vertical { height: 0px; }
#brandPanel QScrollBar::add-page:vertical, #brandPanel QScrollBar::sub-page:vertical { background: transparent; }
QFrame#tile { border-radius: 14px; }
QFrame#tile[acts="true"]:hover { background: @hover; }
QToolButton[look="segment"] {
    background: transparent; color: @primary; border: 1px solid @outline; padding: 5px 14px;
    font-family: "@body"; font-size: 13px; font-weight: 700;
}
QToolButton[look="segment"][edge="first"] { border-top-left-radius: 15px; border-bottom-left-radius: 15px; border-right: none; }
QToolButton[look="segment"][edge="middle"] { border-right: none; }
QToolButton[look="segment"][edge="last"] { border-top-right-radius: 15px; border-bottom-right-radius: 15px; }
QToolButton[look="segment"]:checked { background: @primary; color: @onPrimary; border-color: @primary; }
#deskSidebar QScrollArea, #deskSidebar #qt_scrollarea_viewport, #deskSidebarList { background: transparent; border: none; }
#deskSidebar QScrollBar:vertical { background: transparent; width: 6px; margin: 0px; }
#deskSidebar QScrollBar::handle:vertical { background: rgba(255, 255, 255, 46); border-radius: 3px; min-height: 24px; }
#deskSidebar QScrollBar::add-line, #deskSidebar QScrollBar::sub-line { height: 0px; }
#deskSidebar QScrollBar::add-page, #deskSidebar QScrollBar::sub-page { background: transparent; }
#deskSidebar QLabel#deskHeading { color: @sidebarMuted; }
#deskSidebar QLabel#deskFooter { color: @sidebarMuted; }
#deskSidebar QFrame#deskRule { background: rgba(255, 255, 255, 26); border: none; }
QWidget#deskTopBar { background: @surface; border-bottom: 1px solid @cardBorder; }
#deskTopBar QPushButton[kind="filled"] { min-height: 40px; border-radius: 20px; padding: 0px 18px; font-size: 14px; }
QFrame[look="infoBand"] { background: @infoBand; border: none; border-radius: 14px; }
QFrame[look="divider"] { background: @cardBorder; border: none; margin: 0px 14px; }
QLineEdit[look="field"], QPlainTextEdit[look="field"] { background: @fieldFill; color: @text; border: 1px solid @fieldBorder; border-radius: 12px; padding: 8px 10px; }
QLineEdit[look="field"]:focus, QPlainTextEdit[look="field"]:focus { border-color: @primary; }
QPushButton[look="chip"] { background: transparent; color: @text; border: 1px solid @outline; border-radius: 8px; padding: 6px 12px; }
QPushButton[look="chip"]:checked { background: @hover; color: @primary; border-color: @primary; font-weight: 700; }
QToolButton[look="tonal"] { background: @hover; border: none; border-radius: 20px; padding: 8px; }
QToolButton[look="tonal"]:hover { background: @pressed; }
QPushButton[look="fab"] { background: @primary; color: @onPrimary; border: none; border-radius: 16px; min-height: 56px; padding: 0px 20px; font-weight: 700; }
QPushButton[look="fab"]:hover { background: @filledHover; }
QPushButton[look="chip"][shaded="true"] { font-family: "@body"; font-size: 13px; font-weight: 600; }
QPushButton[look="chip"][shaded="true"]:hover { background: @hover; }
QPushButton[look="chip"][shaded="true"]:checked { background: @pressed; font-weight: 600; }
QComboBox { background: @fieldFill; color: @text; border: 1px solid @fieldBorder; border-radius: 14px; padding: 12px 16px; min-height: 24px; }
QComboBox:focus { border: 1px solid @primary; }
QComboBox::drop-down { border: none; width: 40px; }
QComboBox::down-arrow { image: none; }
QFrame#divider { background: @cardBorder; border: none; }
QFrame#balanceCard { background: qlineargradient(x1: 0, y1: 0, x2: 1, y2: 1, stop: 0 #082433, stop: 1 #0E3A56); border: none; border-radius: 20px; }
QFrame#balanceCard QLabel { color: white; background: transparent; }
QFrame#balanceCard QLabel[look="balanceLabel"] { color: @onNavy; }
QFrame#balanceBar { background: @gold; border: none; border-radius: 2px; }
QLabel[look="waitingText"] { color: @waiting; }
QListView#payoutLines { background: transparent; border: none; }
QPushButton[kind="outlined"][danger="true"], QPushButton[kind="text"][danger="true"] { color: @failed; }
QPushButton[kind="text"][danger="true"]:disabled { color: @disabledText; }
QProgressBar[look="thin"] { background: @fieldFill; border: none; border-radius: 1px; }
QProgressBar[look="thin"]::chunk { background: @primary; border-radius: 1px; }
QFrame#qrBox { background: white; border: none; border-radius: 16px; }
QPushButton[look="fab"]:disabled { background: @disabledFill; color: @disabledText; }
QMenu { background: @surface; color: @text; border: 1px solid @cardBorder; padding: 6px 0px; }
QMenu::item { padding: 10px 28px 10px 20px; font-family: "@body"; font-size: 14px; }
QMenu::item:selected { background: @hover; color: @text; }
QPushButton[kind="text"][tone="done"] { color: @done; }
QToolButton[look="filledIcon"] { background: @primary; border: none; border-radius: 22px; padding: 10px; }
QToolButton[look="filledIcon"]:hover { background: @filledHover; }
QToolButton[look="filledIcon"]:disabled { background: @disabledFill; }
QPushButton[kind="filled"][look="green"] { background: @done; color: white; }
QPushButton[kind="filled"][look="green"]:hover, QPushButton[kind="filled"][look="green"]:pressed { background: @greenDeep; }
QFrame#loyaltyProgramme { background: @navy; border: none; border-radius: 20px; }
QFrame#loyaltyCard { background: qlineargradient(x1: 0, y1: 0, x2: 1, y2: 0, stop: 0 #082433, stop: 1 #1A7AB5); border: none; border-radius: 20px; }
QFrame#loyaltyProgramme QLabel, QFrame#loyaltyCard QLabel { color: white; background: transparent; }
QFrame#loyaltyProgramme QLabel[look="paleOnNavy"], QFrame#loyaltyCard QLabel[look="paleOnNavy"] { color: rgba(255, 255, 255, 179); }
QFrame#planCard { background: @surface; border: none; border-radius: 16px; }
QFrame#planCard[current="true"] { border: 2px solid @blue; }
QFrame#commissionerNote { background: rgba(212, 166, 42, 31); border: none; border-radius: 12px; }
QFrame#commissionerNote QLabel { color: #7A5B00; background: transparent; }
QPushButton[kind="text"][look="goldText"] { color: @gold; }
QPushButton[kind="text"][look="goldText"]:hover { background: rgba(255, 255, 255, 20); }
QLineEdit[look="onNavyField"] { background: rgba(255, 255, 255, 31); color: white; border: none; border-radius: 12px; padding: 8px 10px; }
QPushButton[kind="outlined"][danger="true"]:disabled { color: @disabledText; }
QLabel[look="waitingBox"] { color: @waitingInk; background: @waitingPale; border-radius: 12px; padding: 12px 14px; }
QWidget#gateScreen #appBar { background: @navy; }
QWidget#gateScreen #appBarTitle { color: white; }
QWidget#gateScreen QLabel[look="gateText"] { color: @onNavy; }
QWidget#gateScreen QLabel#gateCounter { color: white; }
QLineEdit[look="gateCode"] { background: white; color: @navy; border: none; border-radius: 14px; padding: 0px 16px; min-height: 52px; }
QPushButton[look="letIn"] {
    background: @done; color: white; border: none; border-radius: 24px; min-height: 48px; padding: 0px 24px;
    font-family: "@body"; font-size: 16px; font-weight: 700;
}
QPushButton[look="gateRetry"] {
    background: rgba(255, 255, 255, 31); color: white; border: 1px solid rgba(255, 255, 255, 90); border-radius: 16px;
    min-height: 32px; padding: 0px 14px; font-family: "@body"; font-size: 14px; font-weight: 700;
}
QPushButton[look="gateRetry"]:hover { background: rgba(255, 255, 255, 51); }
QPushButton[look="gateRetry"]:disabled { color: rgba(255, 255, 255, 110); border-color: rgba(255, 255, 255, 40); }
)");
    // Entries taken from `c` or derived above change with the mode; the brand and status ones are
    // the same in both.
    const std::pair<const char *, QColor> colours[] = {
        // Longer names first, so that "@fieldFill" is never read as "@fieldF…".
        {"@unreadSurface", mix(c.surface, rgb(BrandColors::blue), 0.07)},
        {"@infoBand", withAlpha(rgb(BrandColors::blue), 0.08)},

        {"@sidebarMuted", rgb(0xFF7F9AB0)},
        {"@filledPressed", filledPressed}, {"@filledHover", filledHover},
        {"@disabledFill", disabledFill}, {"@disabledText", disabledText},
        {"@headerBand", headerBand}, {"@rowLine", rowLine},
        {"@toastAction", dark ? rgb(BrandColors::blue) : rgb(BrandColors::lightBlue)},
        {"@toastFill", toastFill}, {"@toastText", toastText},
        {"@fieldBorder", c.fieldBorder}, {"@fieldFill", c.fieldFill},
        {"@cardBorder", c.cardBorder}, {"@onPrimary", c.onPrimary},
        {"@primary", c.primary}, {"@surface", c.surface}, {"@appBar", c.appBar},
        {"@outline", outline}, {"@pressed", pressed}, {"@hover", hover},
        {"@goldDisabled", mix(rgb(BrandColors::gold), rgb(BrandColors::navy), 0.4)}, {"@gold", rgb(BrandColors::gold)},
        {"@navy", rgb(BrandColors::navy)}, {"@onNavy", rgb(BrandColors::onNavy)}, {"@blue", rgb(BrandColors::blue)},
        {"@waitingInk", rgb(NoticeTones::warning)}, {"@waitingPale", withAlpha(rgb(StatusColors::waiting), 0.10)},
        {"@waiting", rgb(StatusColors::waiting)}, {"@greenDeep", mix(rgb(StatusColors::done), Qt::black, 0.12)},
        {"@failed", rgb(StatusColors::failed)}, {"@done", rgb(StatusColors::done)}, {"@muted", c.muted},
        {"@page", c.page}, {"@text", c.text},
    };
    // The colours are replaced before the font families, and each name fills all its uses in one
    // pass.
    for (const auto &[name, colour] : colours)
        sheet.replace(QLatin1String(name), cssColor(colour));
    // Headings such as the app bar title use the heading family; every other font-family rule uses
    // the body one.
    sheet.replace(QLatin1String("@heading"), headingFamily());
    sheet.replace(QLatin1String("@body"), bodyFamily());
    // Inside a dialog card the filled button's selector is more specific than the plain kind rule,
    // so it is 40 pixels high instead of 52.
    sheet += dialogRules(c);
    // The legend of a bulk payout's status bar.
    sheet += QStringLiteral("QLabel[look=\"legendText\"] { color: %1; }\n")
                 .arg(cssColor(dark ? rgb(0xFFB0C8DB) : rgb(0xFF4A6A85)));
    // After the dialog's rules, so that a busy red button hides its label too.
    sheet += QStringLiteral(R"(
)");
    // Appended last, so among rules of equal weight the sale looks win over the main sheet.
    sheet += saleRules();
    return sheet;
}

void repolish(QWidget *widget)
{
    // A widget not polished yet takes its looks at its first polish (when it
    // is shown or measured): polishing it now as well would match the whole
    // style sheet twice, which a view made of many widgets feels.
    if (!widget->testAttribute(Qt::WA_WState_Polished))
        return;
    // Unpolish then polish makes the style read the widget's changed dynamic properties again;
    // setting a property alone does not restyle a widget.
    if (widget->style()) {
        widget->style()->unpolish(widget);
        widget->style()->polish(widget);
    }
    // Repaints at once with the new look.
    widget->update();
}

} // namespace

// Each call builds the colours anew in ThemeColors' member order, so nothing is kept between theme
// switches.
ThemeColors themeColors(bool dark)
{
    if (dark)
        return {rgb(BrandColors::lightBlue), rgb(BrandColors::navy), rgb(0xFF10233A), rgb(0xFF0A1628),
                rgb(0xFFE6EEF5), rgb(0xFF0A1628), rgb(0xFF1C3550), rgb(0xFF13283F), rgb(0xFF24405C),
                rgb(0xFF9DB4C8)};
    return {rgb(BrandColors::blue), QColor(Qt::white), QColor(Qt::white), rgb(0xFFF0F6FC),
            rgb(BrandColors::navy), rgb(0xFFF0F6FC), rgb(0xFFE2ECF5), QColor(Qt::white), rgb(0xFFDCE8F2),
            rgb(0xFF5A7A92)};
}

// Palette and sheet come from the same colour set, so they agree.
Theme velmoraTheme(bool dark)
{
    Theme theme;
    theme.dark = dark;
    theme.colors = themeColors(dark);
    theme.palette = paletteFor(theme.colors, dark);
    theme.styleSheet = styleSheetFor(theme.colors, dark);
    return theme;
}

void applyTheme(bool dark)
{
    // Does nothing without a QApplication, since the style, palette and sheet are widget settings.
    auto *app = qobject_cast<QApplication *>(QCoreApplication::instance());
    if (!app)
        return;
    // Loaded before the theme is built and the app font is set, since both name the font families.
    loadFonts();
    // If Fusion cannot be created the flag is still set, so it is not tried again.
    if (!app->property(kFusion).toBool()) {
        if (QStyle *fusion = QStyleFactory::create(QStringLiteral("Fusion")))
            QApplication::setStyle(fusion);
        app->setProperty(kFusion, true);
    }
    const Theme theme = velmoraTheme(dark);
    // Stored before the sheet is applied, so isDarkTheme already reports the new mode while
    // widgets restyle.
    app->setProperty(kDark, dark);
    QApplication::setFont(bodyFont(14));
    QApplication::setPalette(theme.palette);
    // The sheet goes last and restyles the widgets with the new colours and rules.
    app->setStyleSheet(theme.styleSheet);
}

bool isDarkTheme()
{
    const QCoreApplication *app = QCoreApplication::instance();
    // False before any applyTheme and when there is no application.
    return app && app->property(kDark).toBool();
}

ThemeColors currentColors()
{
    // Built again on each call from the stored mode.
    return themeColors(isDarkTheme());
}

QColor muted(const QWidget *context)
{
    // The colour depends only on the app-wide mode, not on the widget passed.
    Q_UNUSED(context);
    return currentColors().muted;
}

// Linear blend per channel, alpha included, with amount clamped to 0–1. For example, mix(white,
// black, 0.08) gives 255 − 255 × 0.08 = 234.6, rounded to 235, in each colour channel.
QColor mix(const QColor &from, const QColor &to, qreal amount)
{
    const qreal t = qBound(0.0, amount, 1.0);
    auto channel = [t](int a, int b) { return qBound(0, qRound(a + (b - a) * t), 255); };
    const QColor a = from.toRgb();
    const QColor b = to.toRgb();
    return QColor(channel(a.red(), b.red()), channel(a.green(), b.green()), channel(a.blue(), b.blue()),
                  channel(a.alpha(), b.alpha()));
}

QString cssColor(const QColor &color)
{
    // toRgb first, so a colour in another spec still gives RGB channels; alpha is written 0–255,
    // as the sheet's own rgba() values are.
    const QColor c = color.toRgb();
    return QStringLiteral("rgba(%1, %2, %3, %4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alpha());
}

void setButtonKind(QAbstractButton *button, ButtonKind kind)
{
    if (!button)
        return;
    // Any kind other than filled or outlined is written as "text".
    const char *name = kind == ButtonKind::filled ? "filled" : kind == ButtonKind::outlined ? "outlined" : "text";
    // Matches the sheet's QPushButton[kind=…] rules.
    button->setProperty("kind", QString::fromLatin1(name));
    button->setCursor(Qt::PointingHandCursor);
    // The style's own focus box is faint on these fills (the sheet turns it
    // off): the kit's ring follows the pill, inside the fill of a filled one.
    markFocus(button, kPillRound, kind == ButtonKind::filled ? 2 : 0);
    // Repolished so that a button already shown takes its new kind at once.
    repolish(button);
}

void setTextTone(QWidget *widget, TextTone tone)
{
    if (!widget)
        return;
    // Any other tone writes the empty text, which matches neither tone rule.
    const char *name = tone == TextTone::done ? "done" : tone == TextTone::failed ? "failed" : "";
    // Matches the sheet's *[tone=…] rules, which colour the text green or red.
    widget->setProperty("tone", QString::fromLatin1(name));
    repolish(widget);
}

void setLook(QWidget *widget, const QString &look)
{
    if (!widget)
        return;
    // Matches the sheet's [look=…] rules, which style many different widgets.
    widget->setProperty("look", look);
    // The till's buttons on navy and a danger text button show the
    // keyboard's focus in a colour that stands out on them (the style's own
    // box, which the sheet turns off, is faint there too).
    struct Mark {
        const char *look;
        qreal round;
        int inset;
        QRgb colour;
    };
    // Inset 2 is for the two filled looks, gold and onGreen, as for a filled button kind, so the
    // ring sits inside the fill. Each ring colour stands out on its fill, such as navy on gold.
    static constexpr Mark marks[] = {
        {"gold", 16, 2, BrandColors::navy},   {"tillKey", 16, 0, BrandColors::gold},
        {"tillCancel", 20, 0, BrandColors::gold}, {"outlinedWhite", 25, 0, BrandColors::gold},
        {"onGreen", 16, 2, StatusColors::done}, {"danger", 20, 0, StatusColors::failed},
    };
    // Only buttons get these rings; a label with the same look gets just the sheet's rule.
    if (qobject_cast<QAbstractButton *>(widget))
        for (const Mark &mark : marks)
            if (look == QLatin1String(mark.look))
                markFocus(widget, mark.round, mark.inset, QColor::fromRgba(mark.colour));
    repolish(widget);
}

void setMuted(QWidget *widget, bool muted)
{
    if (!widget)
        return;
    // Matches the sheet's *[muted="true"] rule, which paints the text in the theme's muted colour.
    widget->setProperty("muted", muted);
    repolish(widget);
}

} // namespace velmora

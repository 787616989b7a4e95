#pragma once

#include <QColor>
#include <QImage>
#include <QList>
#include <QString>
#include <QWidget>

#include <optional>

namespace velmora {

// The error-correction levels of the QR standard: a higher level reads through
// more damage and needs a larger code for the same text.
enum class QrLevel { Low, Medium, Quartile, High };

// The modules of one QR code, row by row from the top left.
struct QrModules {
    int version = 0; // 1 to 40
    int size = 0;    // modules per side: 17 + 4 × version
    QList<bool> dark;

    bool at(int x, int y) const { return dark[y * size + x]; }
};

// The smallest code that holds `text` (as UTF-8) at exactly `level`; nothing
// when no version holds it.
std::optional<QrModules> qrModules(const QString &text, QrLevel level);

// The light modules kept around a code unless a caller asks otherwise.
inline constexpr int qrQuiet = 2;

// The code of `text` painted into a white `side` × `side` picture: square
// modules of the same whole number of pixels in `dark`, with at least `quiet`
// light modules around them, centred. A null image when no code holds the text.
QImage qrImage(const QString &text, int side, QrLevel level, QColor dark = Qt::black, int quiet = qrQuiet);

// A QR code `side` logical pixels square on a white square with the usual
// quiet zone, drawn afresh for the screen's pixel ratio so that every module is whole device pixels. A text
// too long for any code shows the white square alone (hasCode is false).
class QrView : public QWidget {
    Q_OBJECT

public:
    QrView(QString text, int side, QrLevel level, QWidget *parent = nullptr);

    QString text() const { return _text; }
    void setText(QString text);
    bool hasCode() const { return _modules.has_value(); }
    QrLevel level() const { return _level; }
    QColor dark() const { return _dark; }
    void setDark(QColor dark);
    // A white margin of `margin` logical pixels around the modules in place
    // of the quiet zone: the modules fill what is left, centred.
    void setMargin(int margin);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString _text;
    int _side;
    QrLevel _level;
    QColor _dark = Qt::black;
    std::optional<int> _margin;
    std::optional<QrModules> _modules;
};

} // namespace velmora

#pragma once

#include <QRectF>
#include <QString>
#include <QStringList>

#include <optional>

class QPainter;

namespace velmora {

// The poster's fixed texts in one language ("en"; anything else is Swahili).
struct PosterTexts {
    QString head;
    QString sub;
    QStringList steps; // three
    QString foot;
};
PosterTexts posterTexts(const QString &lang);

// What one poster shows.
struct PosterContent {
    QString url;
    QString businessName;
    QString language = QStringLiteral("both"); // "sw", "en" or "both"
    bool blue = true;
    QString ownLine; // drawn on A4 and A5 only, and only when it has more than blanks

    // English for "en", else Swahili; the English second for "both" only.
    PosterTexts main() const;
    std::optional<PosterTexts> second() const;
    // The url without a leading "https://" or "http://" (in lower case), removed once.
    QString address() const;
};

// The address's size in units: smaller from 31 characters on.
qreal posterAddressSize(const QString &address);

// Where a face goes. The PDF's colours of the blue scheme, its chip corners
// and outline widths (in points) and its line heights differ from the
// screen's, which the picture shares.
enum class PosterMedium { screen, pdf };

// The font families the face is drawn with.
struct PosterFonts {
    QString body;    // at weights 500, 600, 700
    QString heading; // at weight 800
};

// Draws one face filling `box`, whose width is 100 units; `a6` for a sticker
// (a larger code, no steps and no own line). Lengths that are not in units
// are the box's own (logical pixels on screen, points in the PDF). False
// when no QR code holds the url: the box is then drawn empty.
bool paintPosterFace(QPainter &painter, const QRectF &box, const PosterContent &content, bool a6,
                     PosterMedium medium, const PosterFonts &fonts);

// The whole sheet of `size` in `box`: one face for "a4" and "a5", four
// touching A6 faces in two rows of two for "a6".
bool paintPosterSheet(QPainter &painter, const QRectF &box, const PosterContent &content, const QString &size,
                      PosterMedium medium, const PosterFonts &fonts);

} // namespace velmora

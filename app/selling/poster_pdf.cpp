/*
 * Builds the printable poster as PDF bytes. posterPdf makes a PosterPdf that owns a copy of the
 * content and the size, and build does the work in a fixed order: it registers the four font files
 * with the application's font database, checks that a low-level QR code can hold the url, paints
 * onto a PdfDocument's writer, and saves. The page is the size's paper in points with no margins.
 * "a6" puts four sticker faces on an A4 page, and every other size gets one face filling the page.
 * Each font that was registered is removed again when the PosterPdf is destroyed, whether or not
 * the build succeeded.
 */
#include "selling/poster_pdf.h"

#include "ui/common/pdf_document.h"
#include "ui/common/qr_view.h"

#include <QFile>
#include <QFontDatabase>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include <optional>

namespace velmora {

namespace {

// The poster's PDF: the fonts read for it, one page of the size's paper
// without margins, one face or the four stickers on it.
class PosterPdf {
public:
    PosterPdf(PosterContent content, QString size) : _content(std::move(content)), _size(std::move(size)) {}
    // Removes every font this build added, including any added before a later file failed, so
    // repeated exports do not pile fonts up in the database.
    ~PosterPdf()
    {
        for (const int id : _fonts)
            QFontDatabase::removeApplicationFont(id);
    }
    PosterPdf(const PosterPdf &) = delete;
    PosterPdf &operator=(const PosterPdf &) = delete;

    PosterTexts main() const { return _content.main(); }
    std::optional<PosterTexts> second() const { return _content.second(); }
    QString address() const { return _content.address(); }

    Result<QByteArray> build(const QStringList &fontFiles)
    {
        // Fonts are loaded first, so an unreadable file fails the build before any document is
        // created.
        const std::optional<PosterFonts> fonts = _loadFonts(fontFiles);
        if (!fonts)
            return ApiException{QStringLiteral("a font of the poster could not be read")};
        // This is checked before any painting, so a url that no code can hold fails with a message
        // instead of producing an empty face on the page.
        if (!qrModules(_content.url, QrLevel::Low))
            return ApiException{QStringLiteral("no QR code holds the address")};

        const std::unique_ptr<PdfDocument> document =
            newPdfDocument(QStringLiteral("Lipa hapa - ") + _content.businessName);
        QPdfWriter &writer = document->writer();
        // The sheet of stickers is an A4 page.
        const QPageSize paper(_size == QLatin1String("a5") ? QPageSize::A5 : QPageSize::A4);
        writer.setResolution(72); // one unit a point
        writer.setPageLayout(QPageLayout(paper, QPageLayout::Portrait, QMarginsF(0, 0, 0, 0), QPageLayout::Point));
        {
            // The painter has its own scope so that its destruction ends painting on the writer
            // before save() reads the document.
            QPainter painter(&writer);
            if (!painter.isActive())
                return ApiException{QStringLiteral("the PDF could not be painted")};
            const QRectF page(QPointF(0, 0), paper.size(QPageSize::Point));
            if (_size == QLatin1String("a6")) {
                // Example on A4, which is about 595 × 842 points: each sticker is about 297.6 ×
                // 421 points, and the column and row offsets tile the page edge to edge with no
                // gaps.
                const QSizeF face(page.width() / 2, page.height() / 2);
                for (int row = 0; row < 2; ++row)
                    for (int column = 0; column < 2; ++column)
                        _poster(painter, QRectF(QPointF(column * face.width(), row * face.height()), face), true, *fonts);
            } else {
                _poster(painter, page, false, *fonts);
            }
        }
        std::optional<QByteArray> bytes = document->save();
        if (!bytes)
            return ApiException{QStringLiteral("the PDF could not be saved")};
        return *bytes;
    }

private:
    // One face at the unit of `box`, a sticker with `a6` (never with the own line).
    void _poster(QPainter &painter, const QRectF &box, bool a6, const PosterFonts &fonts) const
    {
        paintPosterFace(painter, box, _content, a6, PosterMedium::pdf, fonts);
    }

    // Reads the four files anew, in their order; nothing when one cannot be read.
    std::optional<PosterFonts> _loadFonts(const QStringList &files)
    {
        // Exactly four files are needed. The first gives the body family and the fourth the
        // heading family; the second and third are registered so that the body family also has its
        // 600 and 700 weights.
        if (files.size() != 4)
            return std::nullopt;
        QStringList families;
        for (const QString &path : files) {
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly))
                return std::nullopt;
            const int id = QFontDatabase::addApplicationFontFromData(file.readAll());
            if (id < 0)
                return std::nullopt;
            // The id is recorded before the family check, so the destructor removes this font even
            // when it names no family.
            _fonts.append(id);
            const QStringList named = QFontDatabase::applicationFontFamilies(id);
            if (named.isEmpty())
                return std::nullopt;
            families.append(named.first());
        }
        return PosterFonts{families.at(0), families.at(3)};
    }

    PosterContent _content;
    QString _size;
    QList<int> _fonts;
};

} // namespace

QStringList posterFontFiles()
{
    return {QStringLiteral(":/assets/fonts/Inter-500.ttf"), QStringLiteral(":/assets/fonts/Inter-600.ttf"),
            QStringLiteral(":/assets/fonts/Inter-700.ttf"), QStringLiteral(":/assets/fonts/PlusJakartaSans-800.ttf")};
}

Result<QByteArray> posterPdf(const PosterContent &content, const QString &size, const QStringList &fontFiles)
{
    PosterPdf pdf(content, size);
    return pdf.build(fontFiles);
}

} // namespace velmora

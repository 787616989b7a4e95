#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>

#include <memory>
#include <optional>

class QPdfWriter;

namespace velmora {

// Text a PDF of the app writes into its pages itself, in one TrueType font
// embedded whole as the resource "/VelmoraText": a run of glyphs is one
// string, where the PDF writer places every glyph with a move of its own.
struct PdfPageText {
    QByteArray fontFile; // the TrueType file
    QByteArray fontName; // its PostScript name
    qreal ascent = 0, descent = 0, capHeight = 0; // in 1/1000 em, the descent below zero
    QMap<quint32, std::pair<int, char32_t>> glyphs; // each glyph used: its width in 1/1000 em, its character
    // The text operators of each page (in points from the page's bottom
    // left, between BT and ET), in the order of the pages; a page may have none.
    QList<QByteArray> pages;
};

// A PDF that the app writes: its pages are painted on writer() with a
// QPainter, then save() gives the whole file. Its document information is
// /Author "Velmora", the title, the writer's /Producer and the moment the
// document was made as /CreationDate in UTC; nothing else.
class PdfDocument {
public:
    explicit PdfDocument(QString title);
    ~PdfDocument();
    PdfDocument(const PdfDocument &) = delete;
    PdfDocument &operator=(const PdfDocument &) = delete;

    // Where the pages are painted: A4, the writer's own resolution and margins
    // until the caller sets others.
    QPdfWriter &writer() { return *_writer; }
    QString title() const { return _title; }
    QDateTime created() const { return _created; }

    // Text written into the pages over what was painted, when the file is saved.
    void setPageText(PdfPageText text) { _text = std::move(text); }

    // The file, once every painter on writer() has ended; nothing when no page
    // was painted or the writer's output could not be read back.
    std::optional<QByteArray> save();

private:
    QString _title;
    QDateTime _created;
    QBuffer _output;
    std::unique_ptr<QPdfWriter> _writer;
    std::optional<PdfPageText> _text;
};

// The one way a PDF of the app starts: an empty document with the title.
std::unique_ptr<PdfDocument> newPdfDocument(const QString &title);

} // namespace velmora

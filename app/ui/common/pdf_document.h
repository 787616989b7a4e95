#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <memory>
#include <optional>

class QPdfWriter;

namespace velmora {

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

    // The file, once every painter on writer() has ended; nothing when no page
    // was painted or the writer's output could not be read back.
    std::optional<QByteArray> save();

private:
    QString _title;
    QDateTime _created;
    QBuffer _output;
    std::unique_ptr<QPdfWriter> _writer;
};

// The one way a PDF of the app starts: an empty document with the title.
std::unique_ptr<PdfDocument> newPdfDocument(const QString &title);

} // namespace velmora

#include "ui/common/pdf_document.h"

// qpdf's headers warn unless told which of its smart pointers the caller uses.
#define POINTERHOLDER_TRANSITION 4
#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFWriter.hh>

#include <QPageSize>
#include <QPdfWriter>

#include <exception>

namespace velmora {

namespace {

std::string utf8(const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    return std::string(bytes.constData(), std::size_t(bytes.size()));
}

// A PDF date string: D:YYYYMMDDHHmmSSZ.
std::string pdfDate(const QDateTime &utc)
{
    return utf8(QLatin1String("D:") + utc.toString(QStringLiteral("yyyyMMddHHmmss")) + QLatin1Char('Z'));
}

} // namespace

PdfDocument::PdfDocument(QString title)
    : _title(std::move(title)), _created(QDateTime::currentDateTimeUtc())
{
    _output.open(QIODevice::ReadWrite);
    _writer = std::make_unique<QPdfWriter>(&_output);
    _writer->setPageSize(QPageSize(QPageSize::A4));
}

PdfDocument::~PdfDocument() = default;

std::optional<QByteArray> PdfDocument::save()
{
    const QByteArray painted = _output.data();
    if (painted.isEmpty())
        return std::nullopt;
    // The writer always adds /Creator and cannot write /Author, so the
    // information is set afresh on the finished file; qpdf writes the
    // cross-reference table anew. Its failures are exceptions: none leaves here.
    try {
        QPDF pdf;
        pdf.setSuppressWarnings(true);
        pdf.processMemoryFile("document", painted.constData(), std::size_t(painted.size()));
        QPDFObjectHandle trailer = pdf.getTrailer();
        QPDFObjectHandle old = trailer.getKey("/Info");
        QPDFObjectHandle info = QPDFObjectHandle::newDictionary();
        info.replaceKey("/Author", QPDFObjectHandle::newUnicodeString("Velmora"));
        info.replaceKey("/Title", QPDFObjectHandle::newUnicodeString(utf8(_title)));
        if (old.isDictionary() && old.hasKey("/Producer"))
            info.replaceKey("/Producer", old.getKey("/Producer"));
        info.replaceKey("/CreationDate", QPDFObjectHandle::newString(pdfDate(_created)));
        trailer.replaceKey("/Info", pdf.makeIndirectObject(info));

        QPDFWriter writer(pdf);
        writer.setOutputMemory();
        // The streams stay as the PDF writer compressed them.
        writer.setStreamDataMode(qpdf_s_preserve);
        writer.write();
        const std::shared_ptr<Buffer> file = writer.getBufferSharedPointer();
        return QByteArray(reinterpret_cast<const char *>(file->getBuffer()), qsizetype(file->getSize()));
    } catch (const std::exception &) {
        return std::nullopt;
    }
}

std::unique_ptr<PdfDocument> newPdfDocument(const QString &title)
{
    return std::make_unique<PdfDocument>(title);
}

} // namespace velmora

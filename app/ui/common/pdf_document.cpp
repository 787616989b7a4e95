#include "ui/common/pdf_document.h"

#include "build_config.h"

#include <qpdf/qpdf-c.h>

#include <QLibrary>
#include <QPageSize>
#include <QPdfWriter>
#include <QScopeGuard>

#include <optional>
#include <string>

namespace velmora {

namespace {

// qpdf's C interface, resolved when the first PDF is saved.
struct Qpdf {
    decltype(&qpdf_init) init = nullptr;
    decltype(&qpdf_cleanup) cleanup = nullptr;
    decltype(&qpdf_silence_errors) silenceErrors = nullptr;
    decltype(&qpdf_set_suppress_warnings) suppressWarnings = nullptr;
    decltype(&qpdf_has_error) hasError = nullptr;
    decltype(&qpdf_read_memory) readMemory = nullptr;
    decltype(&qpdf_get_trailer) trailer = nullptr;
    decltype(&qpdf_oh_is_dictionary) isDictionary = nullptr;
    decltype(&qpdf_oh_has_key) hasKey = nullptr;
    decltype(&qpdf_oh_get_key) getKey = nullptr;
    decltype(&qpdf_oh_new_dictionary) newDictionary = nullptr;
    decltype(&qpdf_oh_new_unicode_string) newUnicodeString = nullptr;
    decltype(&qpdf_oh_new_string) newString = nullptr;
    decltype(&qpdf_oh_replace_key) replaceKey = nullptr;
    decltype(&qpdf_make_indirect_object) makeIndirect = nullptr;
    decltype(&qpdf_init_write_memory) initWriteMemory = nullptr;
    decltype(&qpdf_set_stream_data_mode) streamDataMode = nullptr;
    decltype(&qpdf_write) write = nullptr;
    decltype(&qpdf_get_buffer_length) bufferLength = nullptr;
    decltype(&qpdf_get_buffer) buffer = nullptr;
};

template <typename F>
bool resolve(QLibrary &library, const char *name, F &function)
{
    function = reinterpret_cast<F>(library.resolve(name));
    return function != nullptr;
}

// The library, loaded once; null when it or one of its functions is missing.
const Qpdf *qpdf()
{
    static const std::optional<Qpdf> loaded = []() -> std::optional<Qpdf> {
        // Stays loaded: QLibrary's destructor does not unload it.
        QLibrary library(QString::fromUtf8(build::qpdfLibrary));
        if (!library.load())
            return std::nullopt;
        Qpdf q;
        const bool all = resolve(library, "qpdf_init", q.init) && resolve(library, "qpdf_cleanup", q.cleanup) &&
                         resolve(library, "qpdf_silence_errors", q.silenceErrors) &&
                         resolve(library, "qpdf_set_suppress_warnings", q.suppressWarnings) &&
                         resolve(library, "qpdf_has_error", q.hasError) &&
                         resolve(library, "qpdf_read_memory", q.readMemory) &&
                         resolve(library, "qpdf_get_trailer", q.trailer) &&
                         resolve(library, "qpdf_oh_is_dictionary", q.isDictionary) &&
                         resolve(library, "qpdf_oh_has_key", q.hasKey) &&
                         resolve(library, "qpdf_oh_get_key", q.getKey) &&
                         resolve(library, "qpdf_oh_new_dictionary", q.newDictionary) &&
                         resolve(library, "qpdf_oh_new_unicode_string", q.newUnicodeString) &&
                         resolve(library, "qpdf_oh_new_string", q.newString) &&
                         resolve(library, "qpdf_oh_replace_key", q.replaceKey) &&
                         resolve(library, "qpdf_make_indirect_object", q.makeIndirect) &&
                         resolve(library, "qpdf_init_write_memory", q.initWriteMemory) &&
                         resolve(library, "qpdf_set_stream_data_mode", q.streamDataMode) &&
                         resolve(library, "qpdf_write", q.write) &&
                         resolve(library, "qpdf_get_buffer_length", q.bufferLength) &&
                         resolve(library, "qpdf_get_buffer", q.buffer);
        if (!all)
            return std::nullopt;
        return q;
    }();
    return loaded ? &*loaded : nullptr;
}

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
    // cross-reference table anew.
    const Qpdf *q = qpdf();
    if (!q)
        return std::nullopt;
    qpdf_data pdf = q->init();
    const auto cleanup = qScopeGuard([q, &pdf] { q->cleanup(&pdf); });
    q->silenceErrors(pdf);
    q->suppressWarnings(pdf, QPDF_TRUE);
    if (q->readMemory(pdf, "document", painted.constData(), (unsigned long long)painted.size(), nullptr) & QPDF_ERRORS)
        return std::nullopt;
    const qpdf_oh trailer = q->trailer(pdf);
    const qpdf_oh old = q->getKey(pdf, trailer, "/Info");
    const qpdf_oh info = q->newDictionary(pdf);
    q->replaceKey(pdf, info, "/Author", q->newUnicodeString(pdf, "Velmora"));
    q->replaceKey(pdf, info, "/Title", q->newUnicodeString(pdf, utf8(_title).c_str()));
    if (q->isDictionary(pdf, old) && q->hasKey(pdf, old, "/Producer"))
        q->replaceKey(pdf, info, "/Producer", q->getKey(pdf, old, "/Producer"));
    q->replaceKey(pdf, info, "/CreationDate", q->newString(pdf, pdfDate(_created).c_str()));
    q->replaceKey(pdf, trailer, "/Info", q->makeIndirect(pdf, info));
    if (q->hasError(pdf) || (q->initWriteMemory(pdf) & QPDF_ERRORS))
        return std::nullopt;
    // The streams stay as the PDF writer compressed them.
    q->streamDataMode(pdf, qpdf_s_preserve);
    if (q->write(pdf) & QPDF_ERRORS)
        return std::nullopt;
    return QByteArray(reinterpret_cast<const char *>(q->buffer(pdf)), qsizetype(q->bufferLength(pdf)));
}

std::unique_ptr<PdfDocument> newPdfDocument(const QString &title)
{
    return std::make_unique<PdfDocument>(title);
}

} // namespace velmora

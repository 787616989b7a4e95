/*
 * Turns what QPdfWriter painted into the final PDF bytes by reloading it through qpdf, which is
 * loaded at run time on the first save. The constructor points a QPdfWriter at an in-memory
 * buffer, and callers paint on it. save() then reads that buffer into qpdf, replaces the trailer's
 * document information dictionary, optionally overlays text from a PdfPageText, and writes the
 * whole file to memory. The overlay embeds one Type 0 font (embedFont) and appends a text stream
 * to each page that has text (addPageText). It wraps the earlier content in q/Q so the painted
 * graphics state does not reach the text. A library that fails to load, or a qpdf error while
 * reading, editing or writing, makes save() return nothing.
 */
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
    // Each member has exactly the type of the qpdf C function it is resolved from, so every call
    // through it is checked against the header's declaration.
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
    decltype(&qpdf_oh_parse) parse = nullptr;
    decltype(&qpdf_oh_new_stream) newStream = nullptr;
    decltype(&qpdf_oh_replace_stream_data) replaceStreamData = nullptr;
    decltype(&qpdf_oh_get_dict) streamDict = nullptr;
    decltype(&qpdf_oh_new_name) newName = nullptr;
    decltype(&qpdf_oh_new_integer) newInteger = nullptr;
    decltype(&qpdf_oh_new_array) newArray = nullptr;
    decltype(&qpdf_oh_append_item) appendItem = nullptr;
    decltype(&qpdf_oh_is_array) isArray = nullptr;
    decltype(&qpdf_oh_get_array_n_items) arraySize = nullptr;
    decltype(&qpdf_oh_get_array_item) arrayItem = nullptr;
    decltype(&qpdf_oh_new_null) newNull = nullptr;
    decltype(&qpdf_get_num_pages) pageCount = nullptr;
    decltype(&qpdf_get_page_n) page = nullptr;
};

// Looks up `name` in the loaded library and casts the address to the member's own pointer type;
// false when the symbol is absent.
template <typename F>
bool resolve(QLibrary &library, const char *name, F &function)
{
    function = reinterpret_cast<F>(library.resolve(name));
    return function != nullptr;
}

// The library, loaded once; null when it or one of its functions is missing.
const Qpdf *qpdf()
{
    // A function-local static is initialised once, on the first call, and that initialisation is
    // thread-safe. A failed load is cached as nullopt too, so later saves fail at once without
    // loading again.
    static const std::optional<Qpdf> loaded = []() -> std::optional<Qpdf> {
        // Stays loaded: QLibrary's destructor does not unload it.
        QLibrary library(QString::fromUtf8(build::qpdfLibrary));
        if (!library.load())
            return std::nullopt;
        Qpdf q;
        // The && chain stops at the first missing symbol, and one miss refuses the whole table, so
        // callers never get a partly filled Qpdf.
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
                         resolve(library, "qpdf_get_buffer", q.buffer) &&
                         resolve(library, "qpdf_oh_parse", q.parse) &&
                         resolve(library, "qpdf_oh_new_stream", q.newStream) &&
                         resolve(library, "qpdf_oh_replace_stream_data", q.replaceStreamData) &&
                         resolve(library, "qpdf_oh_get_dict", q.streamDict) &&
                         resolve(library, "qpdf_oh_new_name", q.newName) &&
                         resolve(library, "qpdf_oh_new_integer", q.newInteger) &&
                         resolve(library, "qpdf_oh_new_array", q.newArray) &&
                         resolve(library, "qpdf_oh_append_item", q.appendItem) &&
                         resolve(library, "qpdf_oh_is_array", q.isArray) &&
                         resolve(library, "qpdf_oh_get_array_n_items", q.arraySize) &&
                         resolve(library, "qpdf_oh_get_array_item", q.arrayItem) &&
                         resolve(library, "qpdf_oh_new_null", q.newNull) &&
                         resolve(library, "qpdf_get_num_pages", q.pageCount) &&
                         resolve(library, "qpdf_get_page_n", q.page);
        if (!all)
            return std::nullopt;
        return q;
    }();
    // Points into the static optional, so the pointer stays valid for the rest of the program.
    return loaded ? &*loaded : nullptr;
}

std::string utf8(const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    // Length comes from the QByteArray, not from a terminator, so the copy is byte-exact.
    return std::string(bytes.constData(), std::size_t(bytes.size()));
}

// A PDF date string: D:YYYYMMDDHHmmSSZ.
std::string pdfDate(const QDateTime &utc)
{
    // Fourteen digits and a trailing Z; the caller must pass UTC, as no offset is computed.
    return utf8(QLatin1String("D:") + utc.toString(QStringLiteral("yyyyMMddHHmmss")) + QLatin1Char('Z'));
}

// A stream of `data`, compressed when `compress`.
qpdf_oh newStream(const Qpdf *q, qpdf_data pdf, const QByteArray &data, bool compress)
{
    const qpdf_oh stream = q->newStream(pdf);
    if (compress) {
        // qCompress gives a zlib stream after four bytes of length; the
        // fastest level, as these are long runs of glyph numbers.
        const QByteArray packed = qCompress(data, 1).mid(4);
        // The /FlateDecode filter tells readers to inflate the stored bytes; the decode parameters
        // stay null.
        q->replaceStreamData(pdf, stream, reinterpret_cast<const unsigned char *>(packed.constData()),
                             std::size_t(packed.size()), q->newName(pdf, "/FlateDecode"), q->newNull(pdf));
    } else {
        // Stored as given, with no filter.
        q->replaceStreamData(pdf, stream, reinterpret_cast<const unsigned char *>(data.constData()),
                             std::size_t(data.size()), q->newNull(pdf), q->newNull(pdf));
    }
    return stream;
}

QByteArray hex4(quint32 value)
{
    // Lower-case hex, left-padded with zeros to four digits: 65 gives "41", then "0041".
    return QByteArray::number(value, 16).rightJustified(4, '0');
}

// The Type 0 font of `text` with its CID font, descriptor, file and
// character map; its indirect handle.
qpdf_oh embedFont(const Qpdf *q, qpdf_data pdf, const PdfPageText &text)
{
    // The font program is embedded whole and compressed; /Length1 records its uncompressed size,
    // which a TrueType font file stream carries.
    const qpdf_oh file = q->makeIndirect(pdf, newStream(q, pdf, text.fontFile, true));
    q->replaceKey(pdf, q->streamDict(pdf, file), "/Length1", q->newInteger(pdf, text.fontFile.size()));

    // The ToUnicode CMap lets readers extract and search the text; it maps each glyph id to the
    // UTF-16 code units of its character.
    QByteArray map = "/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n"
                     "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
                     "/CMapName /Adobe-Identity-UCS def /CMapType 2 def\n"
                     "1 begincodespacerange <0000> <FFFF> endcodespacerange\n";
    QByteArray widths = "[";
    // QMap keys come sorted, so glyph ids appear in ascending order in both the CMap and the /W
    // array.
    const QList<quint32> ids = text.glyphs.keys();
    // Entries go out in bfchar blocks of at most 100: with 250 glyphs the blocks hold 100, 100 and
    // 50.
    for (qsizetype start = 0; start < ids.size(); start += 100) {
        const qsizetype count = qMin<qsizetype>(100, ids.size() - start);
        map += QByteArray::number(count) + " beginbfchar\n";
        for (qsizetype i = start; i < start + count; ++i) {
            const auto &[width, character] = text.glyphs.value(ids.at(i));
            // A character outside the Basic Multilingual Plane becomes a surrogate pair, so its
            // destination holds two four-digit units, eight hex digits in all.
            const QString utf16 = QString::fromUcs4(&character, 1);
            QByteArray units;
            for (const QChar unit : utf16)
                units += hex4(unit.unicode());
            map += "<" + hex4(ids.at(i)) + "> <" + units + ">\n";
            // Each /W entry is `id [width]` for a single glyph; codes absent from /W take the /DW
            // default.
            widths += QByteArray::number(ids.at(i)) + " [" + QByteArray::number(width) + "] ";
        }
        map += "endbfchar\n";
    }
    map += "endcmap CMapName currentdict /CMap defineresource pop end end\n";
    widths += "]";
    const qpdf_oh unicode = q->makeIndirect(pdf, newStream(q, pdf, map, false));

    // Parsed without references (the parser has no document to resolve them
    // in); the indirect objects are put in afterwards.
    const QByteArray name = "/" + text.fontName;
    // Ascent and descent are rounded to whole units. The descent is stored positive and negated
    // here, so a descent of 212.4 becomes -212 in /FontBBox and /Descent.
    const qpdf_oh descriptor = q->parse(
        pdf, ("<< /Type /FontDescriptor /FontName " + name + " /Flags 32 /FontBBox [-1000 " +
              QByteArray::number(qRound(-text.descent)) + " 3000 " + QByteArray::number(qRound(text.ascent)) +
              "] /ItalicAngle 0 /Ascent " + QByteArray::number(qRound(text.ascent)) + " /Descent " +
              QByteArray::number(qRound(-text.descent)) + " /CapHeight " + QByteArray::number(qRound(text.capHeight)) +
              " /StemV 80 >>")
                 .constData());
    // /FontFile2 is the descriptor key for an embedded TrueType program.
    q->replaceKey(pdf, descriptor, "/FontFile2", file);
    // CIDToGIDMap /Identity makes the two-byte codes in the text the font's glyph ids directly,
    // which is why the CMap and the widths are keyed by glyph id.
    const qpdf_oh cid = q->parse(
        pdf, ("<< /Type /Font /Subtype /CIDFontType2 /BaseFont " + name +
              " /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> /CIDToGIDMap /Identity "
              "/DW 600 /W " + widths + " >>")
                 .constData());
    q->replaceKey(pdf, cid, "/FontDescriptor", q->makeIndirect(pdf, descriptor));
    const qpdf_oh descendants = q->newArray(pdf);
    q->appendItem(pdf, descendants, q->makeIndirect(pdf, cid));
    const qpdf_oh font =
        q->parse(pdf, ("<< /Type /Font /Subtype /Type0 /BaseFont " + name + " /Encoding /Identity-H >>").constData());
    q->replaceKey(pdf, font, "/DescendantFonts", descendants);
    q->replaceKey(pdf, font, "/ToUnicode", unicode);
    // Indirect, so every page's font dictionary refers to this single object.
    return q->makeIndirect(pdf, font);
}

// Writes `text` over the pages: each page's contents between "q" and "Q",
// then its text, and the font among its resources.
bool addPageText(const Qpdf *q, qpdf_data pdf, const PdfPageText &text)
{
    // A negative count means qpdf could not count the pages; more text pages than PDF pages would
    // index past the last page.
    const int pages = q->pageCount(pdf);
    if (pages < 0 || text.pages.size() > pages)
        return false;
    // The font is embedded once, even when every page's text is empty.
    const qpdf_oh font = embedFont(q, pdf, text);
    // These two streams are shared by every page as indirect objects rather than copied per page.
    const qpdf_oh save = q->makeIndirect(pdf, newStream(q, pdf, "q\n", false));
    const qpdf_oh restore = q->makeIndirect(pdf, newStream(q, pdf, "\nQ\n", false));
    for (qsizetype i = 0; i < text.pages.size(); ++i) {
        // A page without text keeps its contents and resources untouched.
        if (text.pages.at(i).isEmpty())
            continue;
        const qpdf_oh page = q->page(pdf, std::size_t(i));
        const qpdf_oh contents = q->getKey(pdf, page, "/Contents");
        const qpdf_oh all = q->newArray(pdf);
        q->appendItem(pdf, all, save);
        // /Contents may be one stream or an array of streams; either way its streams keep their
        // order inside the new array.
        if (q->isArray(pdf, contents)) {
            for (int n = 0; n < q->arraySize(pdf, contents); ++n)
                q->appendItem(pdf, all, q->arrayItem(pdf, contents, n));
        } else {
            q->appendItem(pdf, all, contents);
        }
        // After Q the graphics state is the page's initial one, so the text's coordinates are in
        // points from the page's bottom left, whatever transform the painted content set.
        q->appendItem(pdf, all, restore);
        q->appendItem(pdf, all, q->makeIndirect(pdf, newStream(q, pdf, "BT\n" + text.pages.at(i) + "ET\n", true)));
        q->replaceKey(pdf, page, "/Contents", all);
        // The page's own resources: a copy, with the font added.
        const qpdf_oh resources = q->getKey(pdf, page, "/Resources");
        // A page whose resources are not a dictionary stops the overlay, and save() then returns
        // nothing.
        if (!q->isDictionary(pdf, resources))
            return false;
        qpdf_oh fonts = q->getKey(pdf, resources, "/Font");
        // A page with no font dictionary gets a new one, put into its resources.
        if (!q->isDictionary(pdf, fonts)) {
            fonts = q->newDictionary(pdf);
            q->replaceKey(pdf, resources, "/Font", fonts);
        }
        // Registered under the same resource name that the text operators select with Tf.
        q->replaceKey(pdf, fonts, "/VelmoraText", font);
    }
    return !q->hasError(pdf);
}

} // namespace

PdfDocument::PdfDocument(QString title)
    : _title(std::move(title)), _created(QDateTime::currentDateTimeUtc())
{
    // Opened before the writer takes it, so everything the writer produces accumulates in memory
    // for save() to read.
    _output.open(QIODevice::ReadWrite);
    _writer = std::make_unique<QPdfWriter>(&_output);
    _writer->setPageSize(QPageSize(QPageSize::A4));
}

// Defaulted here, where QPdfWriter is a complete type, as the unique_ptr deleter requires.
PdfDocument::~PdfDocument() = default;

std::optional<QByteArray> PdfDocument::save()
{
    const QByteArray painted = _output.data();
    // The buffer stays empty until a painter on the writer has finished, so a document with
    // nothing painted gives no file.
    if (painted.isEmpty())
        return std::nullopt;
    // The writer always adds /Creator and cannot write /Author, so the
    // information is set afresh on the finished file; qpdf writes the
    // cross-reference table anew.
    const Qpdf *q = qpdf();
    if (!q)
        return std::nullopt;
    qpdf_data pdf = q->init();
    // The guard frees qpdf's data on every return below, the early failures included.
    const auto cleanup = qScopeGuard([q, &pdf] { q->cleanup(&pdf); });
    // Errors and warnings are kept quiet here; failures are detected through the return codes and
    // hasError() instead.
    q->silenceErrors(pdf);
    q->suppressWarnings(pdf, QPDF_TRUE);
    // The description only names the input in qpdf's messages; the null pointer means no password.
    if (q->readMemory(pdf, "document", painted.constData(), (unsigned long long)painted.size(), nullptr) & QPDF_ERRORS)
        return std::nullopt;
    const qpdf_oh trailer = q->trailer(pdf);
    const qpdf_oh old = q->getKey(pdf, trailer, "/Info");
    // A fresh dictionary drops everything the writer put in /Info, except the /Producer copied
    // below.
    const qpdf_oh info = q->newDictionary(pdf);
    q->replaceKey(pdf, info, "/Author", q->newUnicodeString(pdf, "Velmora"));
    q->replaceKey(pdf, info, "/Title", q->newUnicodeString(pdf, utf8(_title).c_str()));
    if (q->isDictionary(pdf, old) && q->hasKey(pdf, old, "/Producer"))
        q->replaceKey(pdf, info, "/Producer", q->getKey(pdf, old, "/Producer"));
    q->replaceKey(pdf, info, "/CreationDate", q->newString(pdf, pdfDate(_created).c_str()));
    q->replaceKey(pdf, trailer, "/Info", q->makeIndirect(pdf, info));
    // The text overlay runs after /Info is replaced and before writing begins.
    if (_text && !addPageText(q, pdf, *_text))
        return std::nullopt;
    if (q->hasError(pdf) || (q->initWriteMemory(pdf) & QPDF_ERRORS))
        return std::nullopt;
    // The streams stay as the PDF writer compressed them.
    q->streamDataMode(pdf, qpdf_s_preserve);
    if (q->write(pdf) & QPDF_ERRORS)
        return std::nullopt;
    // The buffer belongs to the qpdf data and is freed by the cleanup guard, so it is copied into
    // a QByteArray before returning.
    return QByteArray(reinterpret_cast<const char *>(q->buffer(pdf)), qsizetype(q->bufferLength(pdf)));
}

std::unique_ptr<PdfDocument> newPdfDocument(const QString &title)
{
    // Only the title is taken; the page size and the creation time are set by the constructor.
    return std::make_unique<PdfDocument>(title);
}

} // namespace velmora

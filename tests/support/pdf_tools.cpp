/*
 * Runs the command-line tools of poppler and qpdf on a PDF held in memory, and parses what they
 * print. runOnPdf writes the bytes to a temporary file, puts the file's name among the arguments,
 * waits for the program and returns its standard output; each other function builds on it. A
 * failed write or run comes back as an empty text, which the parsers turn into empty maps and
 * lists.
 */
#include "support/pdf_tools.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryFile>
#include <QXmlStreamReader>

namespace velmora::test {

namespace {

// The objects qpdf's JSON gives for `object` ("trailer", "2 0 R"), by their keys.
QJsonObject qpdfObject(const QByteArray &pdf, const QString &object)
{
    // --json-object limits the output to the one object, and --json-key=qpdf limits it to the
    // "qpdf" section.
    const QString json = runOnPdf(QStringLiteral("qpdf"),
                                  {QStringLiteral("--json=2"), QStringLiteral("--json-key=qpdf"),
                                   QStringLiteral("--json-object=") + object, QStringLiteral("{pdf}")},
                                  pdf);
    // The objects are taken from the second entry of that section; fewer than two entries give an
    // empty object.
    const QJsonArray parts = QJsonDocument::fromJson(json.toUtf8()).object().value(QLatin1String("qpdf")).toArray();
    const QJsonObject objects = parts.size() > 1 ? parts[1].toObject() : QJsonObject();
    // The trailer is keyed by its own name; any other object is keyed as "obj:2 0 R".
    const QString key = object == QLatin1String("trailer") ? object : QStringLiteral("obj:") + object;
    return objects.value(key).toObject().value(QLatin1String("value")).toObject();
}

} // namespace

QString runOnPdf(const QString &program, const QStringList &arguments, const QByteArray &pdf, int *exitCode)
{
    if (exitCode)
        *exitCode = -1;
    QTemporaryFile file;
    // A failed open, a short write or a failed flush returns an empty text and leaves the exit
    // code at -1.
    if (!file.open() || file.write(pdf) != pdf.size() || !file.flush())
        return {};
    QStringList line = arguments;
    const qsizetype at = line.indexOf(QStringLiteral("{pdf}"));
    if (at >= 0)
        line[at] = file.fileName();
    else
        line << file.fileName();
    QProcess process;
    process.start(program, line);
    // A program that could not start, or that is still running after 60 seconds, gives an empty
    // text and exit code -1.
    if (!process.waitForFinished(60000))
        return {};
    if (exitCode)
        *exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return QString::fromUtf8(process.readAllStandardOutput());
}

QMap<QString, QString> pdfInfo(const QByteArray &pdf)
{
    QMap<QString, QString> fields;
    const QStringList lines = runOnPdf(QStringLiteral("pdfinfo"), {QStringLiteral("-isodates")}, pdf).split(u'\n');
    for (const QString &line : lines) {
        // Splitting at the first colon keeps the colons of an ISO time in the value; lines with no
        // colon, or starting with one, are skipped.
        const qsizetype colon = line.indexOf(u':');
        if (colon > 0)
            fields.insert(line.left(colon), line.mid(colon + 1).trimmed());
    }
    return fields;
}

QMap<QString, QString> pdfInfoEntries(const QByteArray &pdf)
{
    // The trailer's /Info holds a reference such as "2 0 R", which a second run of qpdf looks up;
    // without /Info the map is empty.
    const QString info = qpdfObject(pdf, QStringLiteral("trailer")).value(QLatin1String("/Info")).toString();
    if (info.isEmpty())
        return {};
    QMap<QString, QString> entries;
    const QJsonObject dictionary = qpdfObject(pdf, info);
    for (auto entry = dictionary.begin(); entry != dictionary.end(); ++entry) {
        // Texts come as "u:" and their characters.
        QString text = entry.value().toString();
        if (text.startsWith(QLatin1String("u:")))
            text = text.mid(2);
        entries.insert(entry.key(), text);
    }
    return entries;
}

QStringList pdfPages(const QByteArray &pdf)
{
    QStringList pages = runOnPdf(QStringLiteral("pdftotext"),
                                 {QStringLiteral("-layout"), QStringLiteral("{pdf}"), QStringLiteral("-")}, pdf)
                            .split(u'\f');
    // A form feed ends every page, the last one too.
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty())
        pages.removeLast();
    return pages;
}

QList<PdfWord> pdfWords(const QByteArray &pdf)
{
    QList<PdfWord> words;
    const QString html = runOnPdf(QStringLiteral("pdftotext"),
                                  {QStringLiteral("-bbox"), QStringLiteral("{pdf}"), QStringLiteral("-")}, pdf);
    QXmlStreamReader reader(html);
    // The counter goes up at each <page> element, so words on the first page get 1.
    int page = 0;
    while (!reader.atEnd()) {
        if (reader.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (reader.name() == QLatin1String("page")) {
            ++page;
        } else if (reader.name() == QLatin1String("word")) {
            const QXmlStreamAttributes at = reader.attributes();
            const auto number = [&at](const char *name) { return at.value(QLatin1String(name)).toDouble(); };
            const QRectF box(QPointF(number("xMin"), number("yMin")), QPointF(number("xMax"), number("yMax")));
            // readElementText consumes the word's end tag, so the loop goes on from the next
            // element.
            words.append({page, reader.readElementText(), box});
        }
    }
    return words;
}

QMap<QString, QString> pdfFonts(const QByteArray &pdf)
{
    QMap<QString, QString> fonts;
    const QStringList lines = runOnPdf(QStringLiteral("pdffonts"), {}, pdf).split(u'\n');
    // Two heading lines, then: name, type (words), encoding, emb, sub, uni, object, generation.
    for (qsizetype i = 2; i < lines.size(); ++i) {
        // Splitting on spaces breaks up the type column, which can hold several words, so "emb" is
        // counted from the end: it is the fifth column from the end, before sub, uni, object and
        // generation.
        const QStringList columns = lines[i].split(u' ', Qt::SkipEmptyParts);
        // Rows with fewer than seven columns, such as the empty last line, are skipped.
        if (columns.size() >= 7)
            fonts.insert(columns.first(), columns[columns.size() - 5]);
    }
    return fonts;
}

bool qpdfCheck(const QByteArray &pdf)
{
    int exitCode = -1;
    // The output is not used; only a normal exit with code 0 passes.
    runOnPdf(QStringLiteral("qpdf"), {QStringLiteral("--check")}, pdf, &exitCode);
    return exitCode == 0;
}

} // namespace velmora::test

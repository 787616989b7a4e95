#pragma once

// Reading a PDF back with the command-line tools of poppler and qpdf, as a
// member's viewer would.

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QRectF>
#include <QString>
#include <QStringList>

namespace velmora::test {

// What `program` prints for the PDF `pdf`, written to a temporary file whose
// name takes the place of "{pdf}" in `arguments` (or goes last when none is
// "{pdf}"); `exitCode` gets its exit code (-1 when it could not run).
QString runOnPdf(const QString &program, const QStringList &arguments, const QByteArray &pdf,
                 int *exitCode = nullptr);

// pdfinfo's lines as field name to value ("Title", "Pages", ...); dates in ISO form.
QMap<QString, QString> pdfInfo(const QByteArray &pdf);

// The document information dictionary as qpdf reads it: "/Author" and the
// other keys to their texts.
QMap<QString, QString> pdfInfoEntries(const QByteArray &pdf);

// The text of each page, as pdftotext lays it out.
QStringList pdfPages(const QByteArray &pdf);

// One word on a page, where pdftotext finds it (points, from the top left).
struct PdfWord {
    int page = 0; // from 1
    QString text;
    QRectF box;
};
QList<PdfWord> pdfWords(const QByteArray &pdf);

// pdffonts' rows: font name to its "emb" column ("yes" or "no").
QMap<QString, QString> pdfFonts(const QByteArray &pdf);

// Whether qpdf --check finds the file sound.
bool qpdfCheck(const QByteArray &pdf);

} // namespace velmora::test

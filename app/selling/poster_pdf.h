#pragma once

#include "core/api_exception.h"
#include "selling/poster_face.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace velmora {

// The four font files of the poster PDF, in the order they are read: Inter
// at 500, 600 and 700, Plus Jakarta Sans at 800.
QStringList posterFontFiles();

// The printable poster of `size` ("a4", "a5" or "a6", the sheet of four
// stickers on A4) as PDF bytes, titled "Lipa hapa - " and the business name.
// The fonts are read from `fontFiles` for every PDF and embedded; a file
// that cannot be read, an address that no QR code holds or a document that
// cannot be written fails it.
Result<QByteArray> posterPdf(const PosterContent &content, const QString &size,
                             const QStringList &fontFiles = posterFontFiles());

} // namespace velmora

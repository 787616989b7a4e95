#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include <optional>

namespace velmora {

// The month's statement (the reply of GET "statements/month") as an A4 PDF
// in `lang`: on every page the brand header and a footer with the pay site's
// host and "n / N"; the business and account, four figure boxes, the waiting
// note, the movements table (its header row on every page it continues on)
// and the closing note. Nothing when a font or the logo cannot be read, or a
// figure, a row's "amount" or "balance" (or a "fee" it has) is no number.
// On the UI thread: the app's fonts are loaded first.
std::optional<QByteArray> statementPdf(const QJsonObject &month, const QString &lang);
// On any thread, once the app's fonts are loaded: the texts are set in the
// font family `family` (bodyFamily(), read on the UI thread).
std::optional<QByteArray> statementPdf(const QJsonObject &month, const QString &lang, const QString &family);

} // namespace velmora

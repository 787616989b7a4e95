#pragma once

#include <QString>
#include <QUrl>
#include <qcoro/qcorotask.h>

#include <optional>

namespace velmora {

// Links leave the app only with an allowed scheme: https and http pages
// (with a host), tel: and mailto:. Anything else (file:, javascript:, a
// custom scheme, a text that is no URL) is ignored without a message.
std::optional<QUrl> allowedLink(const QString &text);

// Opens the link with the system's handler; yields whether the platform
// reports it opened (false for a link that is not allowed).
QCoro::Task<bool> openUri(QString url);

// The page of the service's site at `path` (which may carry its own query)
// with "lang" set to the app's language.
QUrl siteUrl(const QString &path);

// Opens siteUrl(path) in the external browser.
QCoro::Task<> openSite(QString path);

// Opens the link in an in-app browser view, or externally when that cannot be done.
QCoro::Task<> openInApp(QString url);

} // namespace velmora

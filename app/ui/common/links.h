#pragma once

#include <QString>
#include <QUrl>
#include <qcoro/qcorotask.h>

#include <optional>

class QWidget;

namespace velmora {

// Links leave the app only with an allowed scheme: https and http pages
// (with a host), tel: and mailto:. Anything else (file:, javascript:, a
// custom scheme, a text that is no URL) is ignored without a message.
std::optional<QUrl> allowedLink(const QString &text);

// A text encoded as a URI component: letters, digits and "-_.!~*'()" as they
// are, every other UTF-8 byte (a blank too) as "%XX".
QString uriComponent(const QString &text);

// The number as a click-to-chat link takes it, read as members write it:
// blanks, dashes, dots and brackets go, and a Tanzanian number carries its
// country code without a "+" ("0712-345-678", "+255 712 345 678", "00255
// 712345678", "(0712) 345.678" and "712 345 678" all give "255712345678");
// any other number keeps its digits and its "+", and a text that is no phone
// is kept as sent.
QString chatNumber(const QString &number);

// The "tel:" link of a phone read as chatNumber reads it, a Tanzanian number
// with "+" in front so that it dials from anywhere ("tel:+255712345678").
QString callLink(const QString &phone);

// WhatsApp's click-to-chat link for chatNumber(`number`), which stays one percent-encoded
// path segment whatever it holds; "?text=" and the encoded `text` follow
// when `text` is not empty. Open it with openUri.
QString chatLink(const QString &number, const QString &text = {});

// Opens the link with the system's handler; yields whether the platform
// reports it opened (false for a link that is not allowed). When an allowed
// link opened nothing, the window of `context`, if it is still there, shows
// the red toast "link_not_opened".
QCoro::Task<bool> openUri(QString url, QWidget *context = nullptr);

// The page of the service's site at `path` (which may carry its own query)
// with "lang" set to the app's language.
QUrl siteUrl(const QString &path);

// Opens siteUrl(path) in the external browser, as openUri.
QCoro::Task<> openSite(QString path, QWidget *context = nullptr);

// Opens the link in an in-app browser view, or externally when that cannot
// be done, as openUri.
QCoro::Task<> openInApp(QString url, QWidget *context = nullptr);

} // namespace velmora

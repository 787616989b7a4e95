#pragma once

#include <QString>
#include <QUrl>

namespace velmora {

// A value put into a request path or query, percent-encoded so that it can
// never add a path segment, a query field or a fragment of its own.
inline QString urlValue(const QString &value)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(value));
}

// A key or value of a query in the form encoding: letters, digits and "-._~"
// as they are, a blank as "+", every other UTF-8 byte as "%XX" (upper-case).
// The text is final: the client sends it without encoding it again.
inline QString queryValue(const QString &value)
{
    QByteArray encoded = QUrl::toPercentEncoding(value);
    encoded.replace("%20", "+"); // a "+" of the value itself is "%2B" by now
    return QString::fromLatin1(encoded);
}

} // namespace velmora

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

} // namespace velmora

#pragma once

// Replies of the sale protocol for the tests of the till and the payment
// request screen.

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <string>

namespace velmora::test {

// The targets of the sale protocol (the sale 7's status among them).
inline const std::string createPath = "request/create";
inline const std::string promptPath = "request/prompt";
inline const std::string cancelPath = "request/cancel";
inline const std::string status7 = "request/status?id=7";

// A sale with its "id" and "state", and any further fields.
inline QJsonObject sale(const QJsonValue &id, const QString &state, const QJsonObject &more = {})
{
    QJsonObject out{{"id", id}, {"url", QStringLiteral("https://pay.example/s/") + id.toVariant().toString()},
                    {"charge", 1500}, {"amount", 1500}};
    if (!state.isNull())
        out.insert(QStringLiteral("state"), state);
    for (auto it = more.begin(); it != more.end(); ++it)
        out.insert(it.key(), it.value());
    return out;
}

// A reply's JSON text: success, then `fields` (a "sale" among them, usually).
inline QString body(const QJsonObject &fields, bool success = true)
{
    QJsonObject out = fields;
    out.insert(QStringLiteral("success"), success);
    return QString::fromUtf8(QJsonDocument(out).toJson(QJsonDocument::Compact));
}

// The reply that carries `sale`.
inline QString saleReply(const QJsonObject &sale)
{
    return body({{"sale", sale}});
}

} // namespace velmora::test

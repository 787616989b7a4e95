/*
 * Reads single fields of the service's JSON objects into plain values. Each reader gives an empty
 * text, zero, a fallback or no list instead of failing. field is the one lookup the readers share;
 * fieldCount builds on fieldNumber, and fieldObjectsStrict builds on fieldObjects.
 * numbersAsWritten works on the raw bytes before parsing and turns numbers into texts, so that
 * textForm or fieldText later return them exactly as the service wrote them.
 */
#include "core/json_fields.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLocale>
#include <QJsonValue>

#include <climits>
#include <cmath>

namespace velmora {

namespace {

QJsonValue field(const QJsonObject &object, const char *key)
{
    return object.value(QLatin1String(key));
}

} // namespace

QString fieldText(const QJsonObject &object, const char *key)
{
    const QJsonValue value = field(object, key);
    return value.isString() ? value.toString() : QString();
}

QString fieldId(const QJsonObject &object, const char *key)
{
    const QJsonValue value = field(object, key);
    if (value.isString())
        return value.toString();
    if (!value.isDouble())
        return QString();
    const double number = value.toDouble();
    if (!std::isfinite(number))
        return QString();
    // A fraction keeps its own digits, so that two ids never read alike.
    if (number != std::trunc(number))
        return QString::number(number, 'g', 17);
    // Fixed notation, so that no size of number turns into "1e+15"; -0 gives "0".
    return QString::number(number, 'f', 0);
}

QString textForm(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Double: {
        const double number = value.toDouble();
        if (!std::isfinite(number))
            return QString();
        // A whole number below 1e21 prints in fixed notation, so 2.0 gives "2". Larger numbers and
        // fractions use the shortest digits that read back as the same double, such as "0.1".
        if (number == std::trunc(number) && std::abs(number) < 1e21)
            return QString::number(number, 'f', 0);
        return QString::number(number, 'g', QLocale::FloatingPointShortest);
    }
    case QJsonValue::Array:
        // Compact JSON has no spaces or line breaks, so [1, 2] comes back as "[1,2]".
        return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    case QJsonValue::Object:
        return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    default:
        return QString();
    }
}

QJsonObject numbersAsWritten(const QByteArray &json)
{
    // Every number outside a text becomes a text of its own characters; the
    // reader then checks the whole as usual.
    QByteArray quoted;
    // Room for the added quotes, assumed to need at most a quarter more.
    quoted.reserve(json.size() + json.size() / 4);
    bool inText = false;
    for (qsizetype i = 0; i < json.size(); ++i) {
        const char c = json.at(i);
        if (inText) {
            quoted += c;
            // An escaped character is copied together with its backslash, so \" inside a text does
            // not end the text.
            if (c == '\\' && i + 1 < json.size())
                quoted += json.at(++i);
            else if (c == '"')
                inText = false;
        } else if (c == '"') {
            inText = true;
            quoted += c;
        } else if (c == '-' || (c >= '0' && c <= '9')) {
            quoted += '"';
            // The whole run of number characters is taken, sign, point and exponent included, so
            // -1.5e3 becomes "-1.5e3". true, false and null are left as they are.
            while (i < json.size() && QByteArrayView("+-.0123456789eE").contains(json.at(i)))
                quoted += json.at(i++);
            quoted += '"';
            // i now stands past the number; stepping back lets the loop's increment land on that
            // character.
            --i;
        } else {
            quoted += c;
        }
    }
    // Text that fails to parse, or that holds a list, gives a document whose object() is empty.
    return QJsonDocument::fromJson(quoted).object();
}

double fieldNumber(const QJsonObject &object, const char *key, double fallback)
{
    const QJsonValue value = field(object, key);
    double number = fallback;
    if (value.isDouble()) {
        number = value.toDouble();
    } else if (value.isString()) {
        bool ok = false;
        // The text is trimmed first, so " 7 " reads as 7; an empty or non-numeric text gives the
        // fallback.
        number = value.toString().trimmed().toDouble(&ok);
        if (!ok)
            return fallback;
    }
    return std::isfinite(number) ? number : fallback;
}

int fieldCount(const QJsonObject &object, const char *key)
{
    // Truncation comes before the clamp, so 3.9 gives 3 and -0.5 gives 0. A value at or above
    // INT_MAX becomes INT_MAX instead of overflowing the cast.
    const double number = std::trunc(fieldNumber(object, key, 0));
    if (number <= 0)
        return 0;
    return number >= double(INT_MAX) ? INT_MAX : int(number);
}

bool fieldTrue(const QJsonObject &object, const char *key)
{
    return field(object, key) == QJsonValue(true);
}

QList<QJsonObject> fieldObjects(const QJsonObject &object, const char *key)
{
    QList<QJsonObject> objects;
    // toArray of anything but a list is empty, so an absent or mistyped field gives no objects.
    const QJsonArray items = field(object, key).toArray();
    for (const QJsonValue &item : items)
        if (item.isObject())
            objects.push_back(item.toObject());
    return objects;
}

std::optional<QList<QJsonObject>> fieldObjectsStrict(const QJsonObject &object, const char *key)
{
    // Checked first, so that an absent field is told apart from an empty list.
    if (!field(object, key).isArray())
        return std::nullopt;
    return fieldObjects(object, key);
}

} // namespace velmora

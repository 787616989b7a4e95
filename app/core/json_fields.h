#pragma once

// Readers of the fields of the service's JSON objects. Each reads one field
// and never fails on a value of the wrong type: it gives the stated "nothing"
// instead. Keys are ASCII.

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <optional>

namespace velmora {

// "" unless the field is a JSON text.
QString fieldText(const QJsonObject &object, const char *key);

// An id as text: a JSON text as it is (" 7", "1.0" stay so), a whole JSON
// number without ".0" (12 -> "12", -3 -> "-3", 1e15 -> "1000000000000000"),
// a fraction with its own digits (12.5 -> "12.5"); "" for anything else
// (absent, null, bool, a list, an object).
QString fieldId(const QJsonObject &object, const char *key);

// A value's text form, for values shown or sent back as received: a text as
// it is, a whole number without ".0" (the JSON reader keeps no difference
// between 2 and 2.0), a fraction in its shortest exact digits (12.5, 0.1),
// "true" or "false", a list or object as compact JSON; "" for null and absent.
QString textForm(const QJsonValue &value);

// The object of the JSON text `json` with every number replaced by the text
// the service wrote for it ("12.0", "-500", "1e3"), for values written out
// as sent; an empty object when `json` is no JSON object.
QJsonObject numbersAsWritten(const QByteArray &json);

// A JSON number, or a text holding a number (trimmed, "12.5" or " 7 ");
// `fallback` otherwise, also for a text that is not a number and for
// non-finite values ("nan", "inf").
double fieldNumber(const QJsonObject &object, const char *key, double fallback = 0);

// A whole count: the number (or numeric text) truncated toward zero and
// clamped to [0, INT_MAX]; 0 when absent or unreadable.
int fieldCount(const QJsonObject &object, const char *key);

// True only when the field is exactly JSON true (not 1, not "true").
bool fieldTrue(const QJsonObject &object, const char *key);

// The objects of a list field, in order, skipping elements that are not
// objects; none when the field is absent or not a list.
QList<QJsonObject> fieldObjects(const QJsonObject &object, const char *key);

// The same, but a field that is not a list (absent included) is a failure:
// std::nullopt.
std::optional<QList<QJsonObject>> fieldObjectsStrict(const QJsonObject &object, const char *key);

} // namespace velmora

/*
 * Checks the helpers that read one field from a JSON object as text, id, number, count, exact true
 * or a list of objects. It also checks textForm, which renders any JSON value as text, and
 * numbersAsWritten, which parses raw JSON while keeping each number's original spelling. Two
 * helpers build the object {"f": ...}: withField from JSON text, and withValue for infinity and
 * NaN, which JSON text cannot carry. Each table covers every JSON kind, plus the absent field, so
 * every reader's rules for wrong types and edge values are pinned down.
 */
#include "core/json_fields.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

#include <climits>

using namespace velmora;

namespace {

// {"f": <json>} as the service would send it; an empty text leaves "f" out.
QJsonObject withField(const char *json)
{
    // An empty text gives an object with no "f", which is how the "absent" rows are written.
    if (!*json)
        return QJsonObject();
    QJsonParseError error{};
    const QJsonDocument document =
        QJsonDocument::fromJson(QByteArray(R"({"f":)") + json + QByteArray("}"), &error);
    // A malformed table entry stops the run instead of quietly testing an empty object.
    if (error.error != QJsonParseError::NoError)
        qFatal("withField: not JSON: %s", json);
    return document.object();
}

// Values no JSON text can carry, but an object built in code can.
QJsonObject withValue(double value)
{
    // QJsonObject holds a double directly, so non-finite values can be stored even though no JSON
    // text can express them.
    return QJsonObject{{QStringLiteral("f"), value}};
}

} // namespace

class TestJsonFields : public QObject {
    Q_OBJECT

private slots:
    void text_data()
    {
        QTest::addColumn<QJsonObject>("object");
        QTest::addColumn<QString>("expected");
        // Only JSON strings yield text, unchanged and untrimmed; every other kind gives an empty
        // string.
        QTest::newRow("text") << withField(R"("Neema")") << "Neema";
        QTest::newRow("spaces kept") << withField(R"(" Neema ")") << " Neema ";
        QTest::newRow("empty text") << withField(R"("")") << "";
        QTest::newRow("number") << withField("12") << "";
        QTest::newRow("true") << withField("true") << "";
        QTest::newRow("null") << withField("null") << "";
        QTest::newRow("absent") << withField("") << "";
        QTest::newRow("list of texts") << withField(R"(["a"])") << "";
        QTest::newRow("object") << withField(R"({"f":"a"})") << "";
    }
    void text()
    {
        QFETCH(QJsonObject, object);
        QFETCH(QString, expected);
        QCOMPARE(fieldText(object, "f"), expected);
    }

    void id_data()
    {
        QTest::addColumn<QJsonObject>("object");
        QTest::addColumn<QString>("expected");
        QTest::newRow("text") << withField(R"("4101")") << "4101";
        // String ids are returned exactly as sent; only numbers are reformatted.
        QTest::newRow("text 1.0 stays as it is") << withField(R"("1.0")") << "1.0";
        QTest::newRow("text with spaces stays") << withField(R"(" 7")") << " 7";
        QTest::newRow("whole number") << withField("12") << "12";
        // Whole numbers lose the ".0", and -0 becomes "0".
        QTest::newRow("whole number written 12.0") << withField("12.0") << "12";
        QTest::newRow("zero") << withField("0") << "0";
        QTest::newRow("minus zero") << withField("-0") << "0";
        QTest::newRow("negative whole number") << withField("-3") << "-3";
        QTest::newRow("1e15") << withField("1e15") << "1000000000000000";
        // 1e20 is written in full digits, so conversion cannot pass through a 64-bit integer,
        // which would overflow.
        QTest::newRow("beyond 64 bits") << withField("1e20") << "100000000000000000000";
        QTest::newRow("fraction") << withField("12.5") << "12.5";
        QTest::newRow("small fraction") << withField("-0.25") << "-0.25";
        QTest::newRow("true") << withField("true") << "";
        QTest::newRow("null") << withField("null") << "";
        QTest::newRow("absent") << withField("") << "";
        QTest::newRow("list") << withField("[12]") << "";
        QTest::newRow("object") << withField(R"({"id":12})") << "";
        // Non-finite numbers, like non-numeric kinds, give an empty id.
        QTest::newRow("infinite") << withValue(qInf()) << "";
        QTest::newRow("not a number") << withValue(qQNaN()) << "";
    }
    void id()
    {
        QFETCH(QJsonObject, object);
        QFETCH(QString, expected);
        QCOMPARE(fieldId(object, "f"), expected);
    }

    void textForm_data()
    {
        QTest::addColumn<QJsonObject>("object");
        QTest::addColumn<QString>("expected");
        QTest::newRow("text as it is") << withField(R"(" 2.0 ")") << " 2.0 ";
        QTest::newRow("whole number") << withField("1500") << "1500";
        // Numbers follow the id rules: whole values without ".0", fractions in their shortest
        // digits.
        QTest::newRow("whole number written 2.0") << withField("2.0") << "2";
        QTest::newRow("ten digits") << withField("9999999999") << "9999999999";
        QTest::newRow("fraction, shortest digits") << withField("0.1") << "0.1";
        QTest::newRow("fraction") << withField("1500.75") << "1500.75";
        // A whole number too large for plain digits here is written with an exponent, unlike 1e20
        // in the id rows.
        QTest::newRow("huge") << withField("1.5e300") << "1.5e+300";
        // Booleans become "true" and "false", while null, absent and non-finite values give an
        // empty string.
        QTest::newRow("true") << withField("true") << "true";
        QTest::newRow("false") << withField("false") << "false";
        QTest::newRow("null") << withField("null") << "";
        QTest::newRow("absent") << withField("") << "";
        // Lists and objects are rendered as compact JSON.
        QTest::newRow("list") << withField(R"([1,"a"])") << R"([1,"a"])";
        QTest::newRow("object") << withField(R"({"a":1})") << R"({"a":1})";
        QTest::newRow("infinite") << withValue(qInf()) << "";
    }
    void textForm()
    {
        QFETCH(QJsonObject, object);
        QFETCH(QString, expected);
        QCOMPARE(velmora::textForm(object.value(QLatin1String("f"))), expected);
    }

    // Numbers as the service wrote them, wherever they are; texts untouched.
    void numbersAsWritten_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("path"); // keys and list positions, "/"-separated
        QTest::addColumn<QJsonValue>("written");
        // Each number becomes a string holding its source characters, so "12.0", "1.50" and
        // "1.5E+3" keep their spelling.
        QTest::newRow("point and 0") << QByteArray(R"({"a":12.0})") << "a" << QJsonValue("12.0");
        // The spaces around -500 are not part of the kept text.
        QTest::newRow("negative") << QByteArray(R"({"a": -500 })") << "a" << QJsonValue("-500");
        QTest::newRow("exponent") << QByteArray(R"({"a":1.5E+3})") << "a" << QJsonValue("1.5E+3");
        QTest::newRow("in a list of objects") << QByteArray(R"({"rows":[{"f":1},{"f":1.50}]})") << "rows/1/f"
                                              << QJsonValue("1.50");
        // The string contains escaped quotes, digits and a trailing escaped backslash. A scanner
        // that mistook the escaped quote for the string's end would turn "1.0" into a number.
        QTest::newRow("a text with digits and quotes")
            << QByteArray("{\"s\":\"a \\\"1.0\\\" -2\\\\\",\"n\":2}") << "s" << QJsonValue(QStringLiteral("a \"1.0\" -2\\"));
        // Checks that the scan got past the tricky string correctly and still rewrote the number
        // after it.
        QTest::newRow("after that text") << QByteArray("{\"s\":\"a \\\"1.0\\\" -2\\\\\",\"n\":2}") << "n" << QJsonValue("2");
        QTest::newRow("true stays") << QByteArray(R"({"t":true})") << "t" << QJsonValue(true);
        // Only an object at the top is accepted; a top-level list or invalid JSON yields
        // undefined, which the walk below carries through.
        QTest::newRow("a list is no object") << QByteArray("[1]") << "0" << QJsonValue(QJsonValue::Undefined);
        QTest::newRow("not JSON") << QByteArray(R"({"a":1)") << "a" << QJsonValue(QJsonValue::Undefined);
    }
    void numbersAsWritten()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, path);
        QFETCH(QJsonValue, written);
        QJsonValue value = velmora::numbersAsWritten(json);
        // A numeric step indexes a list and any other step is an object key. Stepping into the
        // wrong kind gives an empty container, and therefore undefined. For example, "rows/1/f"
        // takes the rows list, its second element, then key f.
        for (const QString &step : path.split(u'/')) {
            bool index = false;
            const int at = step.toInt(&index);
            value = index ? value.toArray().at(at) : value.toObject().value(step);
        }
        QCOMPARE(value, written);
    }

    void number_data()
    {
        QTest::addColumn<QJsonObject>("object");
        QTest::addColumn<double>("fallback");
        QTest::addColumn<double>("expected");
        QTest::newRow("number") << withField("12.5") << 0.0 << 12.5;
        QTest::newRow("negative") << withField("-4") << 0.0 << -4.0;
        // Numbers are returned as they are, however large.
        QTest::newRow("huge") << withField("1e300") << 0.0 << 1e300;
        // Strings are parsed as a whole after trimming spaces, exponents included.
        QTest::newRow("text") << withField(R"("12.5")") << 0.0 << 12.5;
        QTest::newRow("text with spaces") << withField(R"(" 7 ")") << 0.0 << 7.0;
        QTest::newRow("text with exponent") << withField(R"("1e3")") << 0.0 << 1000.0;
        QTest::newRow("text not a number") << withField(R"("abc")") << 3.0 << 3.0;
        // Any trailing text, a group separator or an empty string fails the parse and gives the
        // fallback.
        QTest::newRow("text with a tail") << withField(R"("12.5 TZS")") << 3.0 << 3.0;
        QTest::newRow("text with a group separator") << withField(R"("1,000")") << 3.0 << 3.0;
        QTest::newRow("empty text") << withField(R"("")") << 3.0 << 3.0;
        // The spellings of NaN and infinity, and text that overflows a double, are rejected like
        // any other non-number.
        QTest::newRow("text nan") << withField(R"("nan")") << 3.0 << 3.0;
        QTest::newRow("text NaN") << withField(R"("NaN")") << 3.0 << 3.0;
        QTest::newRow("text inf") << withField(R"("inf")") << 3.0 << 3.0;
        QTest::newRow("text -inf") << withField(R"("-inf")") << 3.0 << 3.0;
        QTest::newRow("text beyond a double") << withField(R"("1e400")") << 3.0 << 3.0;
        // Non-finite stored numbers also give the fallback, so the result is always finite unless
        // the fallback itself is not.
        QTest::newRow("infinite") << withValue(qInf()) << 3.0 << 3.0;
        QTest::newRow("not a number") << withValue(qQNaN()) << 3.0 << 3.0;
        QTest::newRow("true") << withField("true") << 3.0 << 3.0;
        QTest::newRow("null") << withField("null") << 3.0 << 3.0;
        QTest::newRow("object") << withField(R"({"amount":5})") << 3.0 << 3.0;
        QTest::newRow("absent, default fallback") << withField("") << 0.0 << 0.0;
        QTest::newRow("absent") << withField("") << 1.0 << 1.0;
    }
    void number()
    {
        QFETCH(QJsonObject, object);
        QFETCH(double, fallback);
        QFETCH(double, expected);
        QCOMPARE(fieldNumber(object, "f", fallback), expected);
    }

    void count_data()
    {
        QTest::addColumn<QJsonObject>("object");
        QTest::addColumn<int>("expected");
        // Counts follow the number rules, then truncate toward zero: 7.9 becomes 7, and " 4.9 "
        // becomes 4.
        QTest::newRow("whole") << withField("7") << 7;
        QTest::newRow("fraction truncated") << withField("7.9") << 7;
        QTest::newRow("numeric text") << withField(R"(" 4.9 ")") << 4;
        QTest::newRow("zero") << withField("0") << 0;
        // Negatives clamp to 0, including -0.5, which truncates to 0 anyway.
        QTest::newRow("negative fraction") << withField("-0.5") << 0;
        QTest::newRow("negative") << withField("-3") << 0;
        QTest::newRow("most negative") << withField("-1e300") << 0;
        QTest::newRow("INT_MAX") << withField("2147483647") << INT_MAX;
        // Values past INT_MAX clamp to INT_MAX instead of wrapping. For example, 2147483648 gives
        // 2147483647.
        QTest::newRow("just past INT_MAX") << withField("2147483648") << INT_MAX;
        QTest::newRow("huge") << withField("1e300") << INT_MAX;
        // Anything that is not a finite number gives 0.
        QTest::newRow("text not a number") << withField(R"("many")") << 0;
        QTest::newRow("text inf") << withField(R"("inf")") << 0;
        QTest::newRow("not a number") << withValue(qQNaN()) << 0;
        QTest::newRow("true") << withField("true") << 0;
        QTest::newRow("absent") << withField("") << 0;
    }
    void count()
    {
        QFETCH(QJsonObject, object);
        QFETCH(int, expected);
        QCOMPARE(fieldCount(object, "f"), expected);
    }

    void exactlyTrue_data()
    {
        QTest::addColumn<QJsonObject>("object");
        QTest::addColumn<bool>("expected");
        QTest::newRow("true") << withField("true") << true;
        QTest::newRow("false") << withField("false") << false;
        // Only the JSON value true counts; 1, the text "true" and a list holding true do not.
        QTest::newRow("1") << withField("1") << false;
        QTest::newRow("text true") << withField(R"("true")") << false;
        QTest::newRow("text 1") << withField(R"("1")") << false;
        QTest::newRow("null") << withField("null") << false;
        QTest::newRow("absent") << withField("") << false;
        QTest::newRow("list of true") << withField("[true]") << false;
    }
    void exactlyTrue()
    {
        QFETCH(QJsonObject, object);
        QFETCH(bool, expected);
        QCOMPARE(fieldTrue(object, "f"), expected);
    }

    void objects_data()
    {
        QTest::addColumn<QJsonObject>("object");
        QTest::addColumn<QList<QJsonObject>>("expected");
        QTest::addColumn<bool>("strictFails");
        const QJsonObject a{{"id", 1}};
        const QJsonObject b{{"id", "2"}};
        QTest::newRow("objects in order") << withField(R"([{"id":1},{"id":"2"}])") << QList{a, b} << false;
        // Only object elements are kept, in order; numbers, texts, null, booleans and nested
        // lists, even lists of objects, are skipped.
        QTest::newRow("others skipped")
            << withField(R"([3,{"id":1},"x",null,[{"id":9}],true,{"id":"2"}])") << QList{a, b} << false;
        // An empty object is still an object and is kept.
        QTest::newRow("empty objects kept") << withField("[{}]") << QList{QJsonObject()} << false;
        QTest::newRow("empty list") << withField("[]") << QList<QJsonObject>() << false;
        // A list with no objects gives an empty list, and the strict form still succeeds with it.
        QTest::newRow("only non-objects") << withField(R"([1,"a"])") << QList<QJsonObject>() << false;
        // The strict form fails only when the field is not a list at all; the lenient form then
        // gives an empty list.
        QTest::newRow("absent") << withField("") << QList<QJsonObject>() << true;
        QTest::newRow("null") << withField("null") << QList<QJsonObject>() << true;
        QTest::newRow("an object") << withField(R"({"id":1})") << QList<QJsonObject>() << true;
        QTest::newRow("text") << withField(R"("[{}]")") << QList<QJsonObject>() << true;
    }
    void objects()
    {
        QFETCH(QJsonObject, object);
        QFETCH(QList<QJsonObject>, expected);
        QFETCH(bool, strictFails);
        QCOMPARE(fieldObjects(object, "f"), expected);
        const std::optional<QList<QJsonObject>> strict = fieldObjectsStrict(object, "f");
        // An empty optional marks a strict failure, so !strict must match strictFails.
        QCOMPARE(!strict, strictFails);
        if (strict)
            QCOMPARE(*strict, expected);
    }
};

// The readers need no GUI, so a core application object is enough.
QTEST_GUILESS_MAIN(TestJsonFields)
#include "tst_json_fields.moc"

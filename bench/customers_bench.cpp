// velmora-customers-bench: a search typed key by key over 10,000 customers,
// the desktop table of the customers list redrawn after each key, against
// the search rule alone over the same list (README.md here). Google
// Benchmark; run by hand.

#include "billing/customer_rows.h"
#include "core/json_fields.h"
#include "ui/common/desk_model_table.h"
#include "ui/common/model_rows.h"
#include "ui/common/theme.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLayout>
#include <QScrollArea>
#include <QVBoxLayout>
#include <benchmark/benchmark.h>

namespace {

constexpr int kCustomers = 10000;

// Names and phones as payers write them: with 255 or a leading 0, blanks or none.
QByteArray customersReply()
{
    static const char *const first[] = {"Juma", "Amina", "Baraka", "Rehema", "Hassan", "Zawadi", "Salma", "Emmanuel",
                                        "Fatuma", "Joseph", "Grace", "Khamis", "Neema", "Daudi", "Halima", "Peter"};
    static const char *const last[] = {"Mwakyusa", "Said", "Massawe", "Kimaro", "Mfinanga", "Lyimo", "Rajabu",
                                       "Shirima", "Ally", "Mollel", "Mrema", "Urassa", "Kisanga", "Omari", "Kweka"};
    QByteArray out = R"({"success":true,"total_revenue":987654321,"can_manage":true,"items":[)";
    for (int i = 0; i < kCustomers; ++i) {
        if (i > 0)
            out += ',';
        const QString digits = QString::number(650000000 + (qint64(i) * 7919331) % 149999999);
        QString phone;
        switch (i % 4) {
        case 0: phone = QStringLiteral("255") + digits; break;
        case 1: phone = QStringLiteral("0") + digits.left(3) + ' ' + digits.mid(3, 3) + ' ' + digits.mid(6); break;
        case 2: phone = QStringLiteral("+255 ") + digits.left(3) + ' ' + digits.mid(3); break;
        default: phone = QStringLiteral("0") + digits; break;
        }
        out += QStringLiteral(R"({"key":"cu%1","name":"%2 %3","phone":"%4","total_orders":%5,"total_spent":%6,)"
                              R"("joined":"2025-0%7-1%8T09:30:00+03:00","last_order":"2026-0%7-2%8T14:05:00+03:00",)"
                              R"("status":"%9"})")
                   .arg(i)
                   .arg(QLatin1String(first[i % 16]), QLatin1String(last[(i / 16) % 15]), phone)
                   .arg(1 + i % 40)
                   .arg(1500 + (qint64(i) * 7919) % 900000)
                   .arg(1 + i % 9)
                   .arg(i % 10)
                   .arg(QLatin1String(i % 23 == 0 ? "inactive" : "active"))
                   .toUtf8();
    }
    out += "]}";
    return out;
}

QList<QJsonObject> items()
{
    static const QList<QJsonObject> list =
        velmora::fieldObjects(QJsonDocument::fromJson(customersReply()).object(), "items");
    return list;
}

QStringList keyByKey(const QString &query)
{
    QStringList out;
    for (qsizetype i = 1; i <= query.size(); ++i)
        out << query.left(i);
    return out;
}

// The rule over the prepared names and phone digits: how many each prefix lists.
qint64 ruleAlone(const QStringList &prefixes, const QStringList &names, const QStringList &phones)
{
    qint64 listed = 0;
    for (const QString &prefix : prefixes) {
        const velmora::CustomerSearch search(prefix);
        for (qsizetype i = 0; i < names.size(); ++i)
            listed += search.matches(names.at(i), phones.at(i)) ? 1 : 0;
    }
    return listed;
}

void searchRule(benchmark::State &state, const QString &query)
{
    QStringList names, phones;
    for (const QJsonObject &item : items()) {
        names << velmora::fieldText(item, "name").toLower();
        phones << velmora::digitsOf(velmora::fieldText(item, "phone"));
    }
    const QStringList prefixes = keyByKey(query);
    for (auto _ : state)
        benchmark::DoNotOptimize(ruleAlone(prefixes, names, phones));
}

// What the list does on each key: the model lists what the query finds, the
// table is laid out at the shell's width (every listed row measured) and
// the part in view painted. x_rule: that time over the rule alone for the
// same keys, timed in the same iterations.
void typedAndShown(benchmark::State &state, const QString &query)
{
    velmora::CustomerRows rows;
    rows.setItems(items());
    QScrollArea area;
    area.setWidgetResizable(true);
    area.resize(1232, 800);
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    auto *table = new velmora::DeskModelTable({{"Customer", 22}, {"Phone", 15}, {"Times paid", 10, true},
                                               {"Total paid", 14, true}, {"Last payment", 16}, {"Status", 10}},
                                              &rows, [](int) {}, "No customers yet.");
    column->addWidget(table);
    column->addStretch(1);
    area.setWidget(content);
    area.show();
    const auto redraw = [&] {
        // The layout requests the reset posted, as the event loop would send them.
        QCoreApplication::sendPostedEvents();
        content->layout()->activate();
        const QPixmap shown = area.viewport()->grab();
        benchmark::DoNotOptimize(shown);
    };
    redraw();

    QStringList names, phones;
    for (const QJsonObject &item : items()) {
        names << velmora::fieldText(item, "name").toLower();
        phones << velmora::digitsOf(velmora::fieldText(item, "phone"));
    }
    const QStringList prefixes = keyByKey(query);
    qint64 shownNs = 0, ruleNs = 0;
    int listed = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        for (const QString &prefix : prefixes) {
            rows.setQuery(prefix);
            redraw();
        }
        shownNs += clock.nsecsElapsed();
        listed = rows.rowCount();

        state.PauseTiming();
        clock.restart();
        benchmark::DoNotOptimize(ruleAlone(prefixes, names, phones));
        ruleNs += clock.nsecsElapsed();
        // The field cleared for the next round: everyone listed again.
        rows.setQuery(QString());
        redraw();
        state.ResumeTiming();
    }
    state.counters["listed"] = listed;
    state.counters["x_rule"] = ruleNs > 0 ? double(shownNs) / double(ruleNs) : 0.0;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    velmora::applyTheme(false);
    for (const char *query : {"0712 34", "amina", "a"}) {
        const QString typed = QString::fromLatin1(query);
        benchmark::RegisterBenchmark((std::string("searchRule/") + query).c_str(), searchRule, typed)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((std::string("typedAndShown/") + query).c_str(), typedAndShown, typed)
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

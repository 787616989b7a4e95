// velmora-invoices-bench: an "all" reply of 5,000 invoices read and shown in
// the desktop table of the invoices list, against parsing the same reply with
// QJsonDocument alone (README.md here). Google Benchmark; run by hand.

#include "widgets_bench_main.h"
#include "billing/invoice_rows.h"
#include "core/json_fields.h"
#include "ui/common/desk_model_table.h"
#include "ui/common/model_rows.h"
#include "ui/common/theme.h"

#include <QApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLayout>
#include <QScrollArea>
#include <QVBoxLayout>
#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr int kInvoices = 5000;

QByteArray allReply()
{
    static const char *const states[] = {"sent", "part_paid", "overdue", "paid", "cancelled", "open"};
    static const char *const names[] = {"Juma Mwakyusa", "Amina Said", "Baraka Massawe", "Rehema Kimaro",
                                        "Hassan Mfinanga wa Kariakoo Sokoni", "Zawadi Lyimo"};
    QByteArray out = R"({"success":true,"stats":{"open_balance":125000000,"open_count":3000,)"
                     R"("overdue_balance":4500000,"overdue_count":700,"paid_month":67500000},"items":[)";
    for (int i = 0; i < kInvoices; ++i) {
        if (i > 0)
            out += ',';
        out += QStringLiteral(R"({"id":"inv%1","number":"INV-%2","customer_name":"%3","due_date":"%4 Dec 2026",)"
                              R"("total":%5,"state":"%6","state_label":"Label %6"})")
                   .arg(1797392806606000000LL + i)
                   .arg(i + 1, 5, 10, QLatin1Char('0'))
                   .arg(QLatin1String(names[i % 6]))
                   .arg(1 + i % 28)
                   .arg(1500 + (i * 7919) % 900000)
                   .arg(QLatin1String(states[i % 6]))
                   .toUtf8();
    }
    out += R"(],"can_manage":true,"minimum":1000})";
    return out;
}

const QByteArray &reply()
{
    static const QByteArray bytes = allReply();
    return bytes;
}

void parseOnly(benchmark::State &state)
{
    for (auto _ : state) {
        const QJsonObject object = QJsonDocument::fromJson(reply()).object();
        benchmark::DoNotOptimize(object);
    }
}

// What the list does with a reply: read the items into its model, lay the
// table out at the shell's width (every row measured) and paint what shows.
void readAndShow(benchmark::State &state)
{
    velmora::InvoiceRows rows;
    QScrollArea area;
    area.setWidgetResizable(true);
    area.resize(1232, 800);
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    auto *table = new velmora::DeskModelTable({{"Invoice number", 13}, {"Customer", 24}, {"Due", 15},
                                               {"Total", 15, true}, {"Status", 13}},
                                              &rows, [](int) {}, "No invoices here.");
    column->addWidget(table);
    column->addStretch(1);
    area.setWidget(content);
    area.show();
    for (auto _ : state) {
        const QJsonObject object = QJsonDocument::fromJson(reply()).object();
        rows.setItems(velmora::fieldObjects(object, "items"));
        // The layout requests the reset posted, as the event loop would send them.
        QCoreApplication::sendPostedEvents();
        content->layout()->activate();
        const QPixmap shown = area.viewport()->grab();
        benchmark::DoNotOptimize(shown);
    }
    state.counters["rows"] = rows.rowCount();
    state.counters["height"] = table->rows()->height();
}

BENCHMARK(parseOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(readAndShow)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return widgetsBenchMain(argc, argv);
}

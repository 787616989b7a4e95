// velmora-payments-bench: a reply of 10,000 payments read and shown in the
// payments table, against parsing the same reply with QJsonDocument alone.
//
//   parse        QJsonDocument::fromJson of the reply's bytes
//   show         the rows of an already parsed reply put into the table's
//                model, laid out and the visible ones painted
//   read_show    the whole reload of the wide payments screen: the request
//                over loopback to the local service, the client's reading
//                of the reply, the rows replaced, laid out and painted
//
// Each of the last two also reports `x_parse`, its time as a multiple of the
// parse of the same bytes timed in the same iterations.
//
// usage: velmora-payments-bench [Google Benchmark options]

#include "bench_stage.h"
#include "core/json_fields.h"
#include "getpaid/payments_screen.h"
#include "getpaid/payments_table.h"
#include "ui/common/load_view.h"

#include <benchmark/benchmark.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonDocument>
#include <QVBoxLayout>

#include <chrono>
#include <memory>
#include <string>

namespace {

constexpr int kRows = 10000;

std::string reply()
{
    static const char *const names[] = {"Juma Mwakyusa", "Amina Said", "Baraka Massawe", "Rehema Kimaro"};
    static const char *const statuses[] = {"completed", "completed", "completed", "pending", "failed"};
    std::string items;
    items.reserve(kRows * 420);
    for (int i = 0; i < kRows; ++i) {
        if (i > 0)
            items += ',';
        const std::string n = std::to_string(i);
        items += R"({"id":"17410000000000)" + n + R"(","status":")" + statuses[i % 5] + R"(","amount":)" +
                 std::to_string(1000 + i * 7) + R"(,"currency":"TZS","created_at":"2025-03-01T10:)" +
                 std::to_string(10 + i % 50) + R"(:00+03:00","completed_at":"2025-03-01T10:)" + std::to_string(10 + i % 50) +
                 R"(:20+03:00","customer_name":")" + names[i % 4] + R"(","phone_number":"2557543)" +
                 std::to_string(10000 + i % 90000) + R"(","description":"Sukari kilo 2","reference":"VM)" + n +
                 R"(","origin_system":"M-Pesa","origin_label":"Lipa Namba","fee":10,"net_amount":990})";
    }
    return R"({"success":true,"items":[)" + items + R"(],"has_more":false})";
}

const std::string &body()
{
    static const std::string text = reply();
    return text;
}

// The wide payments screen on the benchmarks' stage.
struct Stage : velmora::bench::Stage {
    velmora::PaymentsScreen *screen = nullptr;

    Stage()
    {
        service.script("GET", "/api/app/payments?status=all&range=all&offset=0", uncompressed(body()));
        screen = new velmora::PaymentsScreen;
        navigator->push(screen);
        waitUntil([this] { return rows() == kRows; });
    }

    int rows() const { return int(screen->model()->items().size()); }
    QAbstractItemView *table() const { return screen->findChild<QAbstractItemView *>(); }
};

// Made by main around the runs.
Stage *current = nullptr;

Stage &stage()
{
    return *current;
}

void parse(benchmark::State &state)
{
    const QByteArray bytes = QByteArray::fromStdString(body());
    for (auto _ : state) {
        const QJsonDocument document = QJsonDocument::fromJson(bytes);
        benchmark::DoNotOptimize(document.object().size());
    }
    state.SetBytesProcessed(state.iterations() * bytes.size());
}

void show(benchmark::State &state)
{
    Stage &on = stage();
    const QByteArray bytes = QByteArray::fromStdString(body());
    const QList<QJsonObject> items = *velmora::fieldObjectsStrict(QJsonDocument::fromJson(bytes).object(), "items");
    double shown = 0;
    double parsed = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        on.screen->model()->setItems(items);
        on.table()->doItemsLayout();
        on.table()->viewport()->repaint();
        const double seconds = timer.nsecsElapsed() / 1e9;
        state.SetIterationTime(seconds);
        shown += seconds;
        parsed += velmora::bench::parseSeconds(bytes);
    }
    state.counters["x_parse"] = shown / parsed;
}

void readShow(benchmark::State &state)
{
    Stage &on = stage();
    const QByteArray bytes = QByteArray::fromStdString(body());
    auto *pull = on.table()->findChild<velmora::PullRefresh *>();
    double shown = 0;
    double parsed = 0;
    for (auto _ : state) {
        int resets = 0;
        const QMetaObject::Connection counted =
            QObject::connect(on.screen->model(), &QAbstractItemModel::modelReset, [&resets] { ++resets; });
        QElapsedTimer timer;
        timer.start();
        pull->pull();
        Stage::waitUntil([&resets] { return resets > 0; });
        on.table()->doItemsLayout();
        on.table()->viewport()->repaint();
        const double seconds = timer.nsecsElapsed() / 1e9;
        QObject::disconnect(counted);
        state.SetIterationTime(seconds);
        shown += seconds;
        parsed += velmora::bench::parseSeconds(bytes);
        if (on.rows() != kRows)
            state.SkipWithError("the reply was not shown whole");
    }
    state.counters["x_parse"] = shown / parsed;
}

} // namespace

BENCHMARK(parse)->Unit(benchmark::kMillisecond);
BENCHMARK(show)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(readShow)->Name("read_show")->Unit(benchmark::kMillisecond)->UseManualTime();

int main(int argc, char **argv)
{
    return velmora::bench::stageBenchMain(argc, argv, current);
}

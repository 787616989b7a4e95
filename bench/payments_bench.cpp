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

#include "core/app_state.h"
#include "core/json_fields.h"
#include "getpaid/payments_screen.h"
#include "getpaid/payments_table.h"
#include "local_service.h"
#include "support/fakes.h"
#include "ui/common/desk.h"
#include "ui/common/load_view.h"
#include "ui/common/navigator.h"
#include "ui/common/services.h"
#include "ui/common/theme.h"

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

double parseSeconds(const QByteArray &bytes)
{
    QElapsedTimer timer;
    timer.start();
    const QJsonDocument document = QJsonDocument::fromJson(bytes);
    benchmark::DoNotOptimize(document.object().size());
    return timer.nsecsElapsed() / 1e9;
}

// The app's state, the fake platform and a wide window with the payments screen.
struct Stage {
    velmora::local::LocalService service;
    std::unique_ptr<velmora::test::FakePlatform> platform;
    std::unique_ptr<velmora::AppState> state;
    velmora::PaymentsScreen *screen = nullptr;

    Stage()
    {
        service.start();
        // With a charset the HTTP library leaves the body uncompressed: it
        // would brotli-compress plain "application/json" at its slowest
        // level, which times the service rather than the client.
        velmora::local::Reply answer = velmora::local::Reply::json(body());
        answer.contentType = "application/json; charset=utf-8";
        service.script("GET", "/api/app/payments?status=all&range=all&offset=0", std::move(answer));
        velmora::applyTheme(false);
        platform = std::make_unique<velmora::test::FakePlatform>();
        velmora::setServices(&platform->services);
        state = std::make_unique<velmora::AppState>(platform->services, QUrl(QString::fromStdString(service.baseUrl())));
        state->api.token = QStringLiteral("T");
        state->api.lang = QStringLiteral("en");
        velmora::Desk::wide = true;
        QWidget *host = platform->window.host();
        auto *box = new QVBoxLayout(host);
        box->setContentsMargins(0, 0, 0, 0);
        auto *navigator = new velmora::Navigator(host);
        box->addWidget(navigator);
        screen = new velmora::PaymentsScreen;
        navigator->push(screen);
        host->resize(1400, 900);
        host->show();
        waitUntil([this] { return rows() == kRows; });
    }
    ~Stage()
    {
        delete platform->window.host()->layout();
        for (QWidget *child : platform->window.host()->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
            delete child;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.reset();
        velmora::setServices(nullptr);
        platform.reset();
    }

    int rows() const { return int(screen->model()->items().size()); }
    QAbstractItemView *table() const { return screen->findChild<QAbstractItemView *>(); }

    template <typename Done>
    static void waitUntil(Done done)
    {
        while (!done())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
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
        parsed += parseSeconds(bytes);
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
        parsed += parseSeconds(bytes);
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
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    {
        Stage made;
        current = &made;
        benchmark::RunSpecifiedBenchmarks();
        current = nullptr;
    }
    benchmark::Shutdown();
    return 0;
}

// velmora-shop-bench: a shop reply of 1,000 orders on "all" shown and
// scrolled to its end, against parsing the same reply with QJsonDocument alone.
//
//   parse         QJsonDocument::fromJson of the reply's bytes
//   show_first    the chip "all" tapped on the shop screen: the request over
//                 loopback to the local service, the client's reading of the
//                 reply, the order cards measured and the view painted
//   show_scroll   the same, then the list scrolled to its end (the bar
//                 dragged down) and the last cards painted
//   show_pages    the same, scrolled down a page at a time, each page
//                 painted: every card is painted once or twice
//
// Both also report `x_parse`, their time as a multiple of the parse of the
// same bytes timed in the same iterations, and the cards listed.
//
// usage: velmora-shop-bench [Google Benchmark options]

#include "bench_stage.h"
#include "selling/shop_orders.h"
#include "selling/shop_screen.h"
#include "ui/common/choice_chips.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>

#include <memory>
#include <string>

namespace {

constexpr int kOrders = 1000;

std::string reply()
{
    static const char *const names[] = {"Juma Mwakyusa", "Amina Said", "Baraka Massawe", "Rehema Kimaro"};
    static const char *const statuses[] = {"paid", "pending", "fulfilled", "cancelled", "paid"};
    std::string orders;
    for (int i = 0; i < kOrders; ++i) {
        if (i > 0)
            orders += ',';
        const std::string n = std::to_string(i);
        const bool delivery = i % 2 == 0;
        orders += R"({"id":)" + std::to_string(4000 + i) + R"(,"code":"SH-)" + n + R"(","status":")" +
                  statuses[i % 5] + R"(","status_label":"Label","created_at":"2025-03-01T10:)" +
                  std::to_string(10 + i % 50) + R"(:00+03:00","total":)" + std::to_string(9400 + i) +
                  R"(,"item_count":3,"items":[{"name":"Sukari kilo 1","qty":2,"price":3200},)"
                  R"({"name":"Sabuni ya kufulia","qty":1,"price":2500}],"delivery":")" +
                  (delivery ? "delivery" : "pickup") + R"(","address":"Mbezi Beach, karibu na kituo",)" +
                  R"("delivery_fee":)" + (delivery ? "3000" : "0") + R"(,"customer_name":")" + names[i % 4] +
                  R"(","customer_phone":"0754 318 062","whatsapp":"255754318062","note":")" +
                  (i % 3 == 0 ? "Nipigie nikifika." : "") + R"("})";
    }
    return R"({"success":true,"can_manage":true,"link":"http://127.0.0.1/@mama/shop","settings":{"enabled":true},)"
           R"("counts":{"paid":400,"pending":200,"done":200,"closed":200,"all":1000,"sales_month":5200000},)"
           R"("products":[],"orders":[)" + orders + "]}";
}

const std::string &body()
{
    static const std::string text = reply();
    return text;
}

// The shop screen on the benchmarks' stage, its first load shown.
struct Stage : velmora::bench::Stage {
    velmora::ShopScreen *screen = nullptr;

    Stage()
    {
        service.script("GET", "/api/app/shop?show=all", uncompressed(body()));
        service.script("GET", "/api/app/shop?show=paid", uncompressed(body()));
        screen = new velmora::ShopScreen;
        navigator->push(screen);
        waitUntil([this] { return !state->api.waiting() && orders()->rowCount() == kOrders; });
    }

    velmora::OrderList *orders() const { return screen->findChild<velmora::OrderList *>(); }
    QScrollArea *area() const { return screen->findChild<QScrollArea *>(QStringLiteral("shopList")); }

    // Scrolls to the end as a member does who drags the bar down, until the
    // last card is in view; with `pages`, a page at a time, each painted.
    void scrollToEnd(bool pages)
    {
        QScrollBar *bar = area()->verticalScrollBar();
        QCoreApplication::processEvents();
        while (bar->value() < bar->maximum()) {
            bar->setValue(pages ? bar->value() + bar->pageStep() : bar->maximum());
            QCoreApplication::processEvents();
        }
    }
};

Stage *current = nullptr;

void parse(benchmark::State &state)
{
    const QByteArray bytes = QByteArray::fromStdString(body());
    for (auto _ : state) {
        const QJsonDocument document = QJsonDocument::fromJson(bytes);
        benchmark::DoNotOptimize(document.object().size());
    }
    state.SetBytesProcessed(state.iterations() * bytes.size());
}

enum class Scroll { none, toEnd, pages };

// Taps "all" and times it until the first cards are shown, and with
// `scroll` until the list was scrolled to its end.
void showAll(benchmark::State &state, Scroll scroll)
{
    Stage &on = *current;
    const QByteArray bytes = QByteArray::fromStdString(body());
    QPushButton *all = on.screen->findChild<velmora::ChoiceChips *>()->chip(QStringLiteral("all"));
    double shown = 0;
    double parsed = 0;
    for (auto _ : state) {
        on.area()->verticalScrollBar()->setValue(0);
        QCoreApplication::processEvents();
        QElapsedTimer timer;
        timer.start();
        all->click();
        Stage::waitUntil([&on] { return !on.state->api.waiting(); });
        QCoreApplication::processEvents();
        if (scroll != Scroll::none)
            on.scrollToEnd(scroll == Scroll::pages);
        on.area()->viewport()->repaint();
        const double seconds = timer.nsecsElapsed() / 1e9;
        state.SetIterationTime(seconds);
        shown += seconds;
        parsed += velmora::bench::parseSeconds(bytes);
        const QScrollBar *bar = on.area()->verticalScrollBar();
        if (on.orders()->rowCount() != kOrders || (scroll != Scroll::none && bar->value() != bar->maximum()))
            state.SkipWithError("not every order was shown");
    }
    state.counters["x_parse"] = shown / parsed;
    state.counters["cards"] = on.orders()->rowCount();
}

// What the member waits for before the first orders show.
void showFirst(benchmark::State &state)
{
    showAll(state, Scroll::none);
}

void showScroll(benchmark::State &state)
{
    showAll(state, Scroll::toEnd);
}

void showPages(benchmark::State &state)
{
    showAll(state, Scroll::pages);
}

BENCHMARK(parse)->Unit(benchmark::kMillisecond);
BENCHMARK(showFirst)->Name("show_first")->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(showScroll)->Name("show_scroll")->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(showPages)->Name("show_pages")->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return velmora::bench::stageBenchMain(argc, argv, current);
}

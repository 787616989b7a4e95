// velmora-gate-bench: the gate and the poster's files against their bare
// parts (Google Benchmark; README.md here).
//
//   post        a bare VelmoraApi::post of a check-in's body to the local service
//   check       200 different codes let in at the gate one after another: typed,
//               sent, answered, the card and the counter shown; per check,
//               with `x_post`, its time as a multiple of the bare post
//   pdf_a4      the A4 poster PDF; `x_bare` against a bare QPdfWriter A4 page
//   png         the poster picture; `x_bare` against an empty image of the
//               same size encoded as PNG
//
// usage: velmora-gate-bench [Google Benchmark options]

#include "bench_stage.h"
#include "core/app_state.h"
#include "local_service.h"
#include "selling/gate_screen.h"
#include "selling/poster_pdf.h"
#include "selling/poster_screen.h"
#include "support/fakes.h"
#include "ui/common/navigator.h"
#include "ui/common/services.h"
#include "ui/common/theme.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QPdfWriter>
#include <QPushButton>
#include <QVBoxLayout>

#include <memory>

namespace {

// Each check iteration lets in this many codes on one gate and reports their mean, so 200 codes
// taking 1.0 s in all report 5 ms.
constexpr int kCodes = 200;

// The stage at a narrow window's size, its service answering every check-in.
struct Stage : velmora::bench::Stage {
    // The base stage is made at 480 by 800, so the gate is laid out as on a narrow window.
    Stage() : velmora::bench::Stage(QSize(480, 800))
    {
        // Every POST to this path gets this one reply whatever code is sent, so each of the 200
        // different codes comes back as let in.
        service.script("POST", "/api/app/events/checkin",
                       velmora::local::Reply::json(
                           R"({"success":true,"result":"ok","message":"Welcome, enjoy the event!","holder":"Juma Mwakyusa",)"
                           R"("type":"VIP","code":"K7Q2-M9XW-4TRA","inside":{"checked_in":41,"sold":120}})"));
    }
};

// Handed to stageBenchMain in main; every benchmark dereferences it without a check, so it must
// point at a live stage while they run.
Stage *current = nullptr;

// Sets `*done` only once the post's reply has been awaited, so a caller can poll the flag while
// the event loop runs.
QCoro::Task<> postOnce(velmora::AppState *state, QString code, bool *done)
{
    velmora::JsonBody body;
    body.emplace_back(QStringLiteral("code"), code);
    body.emplace_back(QStringLiteral("event"), QStringLiteral("ev1"));
    co_await state->api.postNotAWrite(QStringLiteral("events/checkin"), std::move(body));
    *done = true;
}

// The timer starts before the coroutine is launched and is read once waitUntil sees the flag, so
// it covers the whole round trip; with i = 7 the code sent is "BARE-7".
double barePostSeconds(int i)
{
    bool done = false;
    QElapsedTimer timer;
    timer.start();
    postOnce(current->state.get(), QStringLiteral("BARE-%1").arg(i), &done);
    Stage::waitUntil([&done] { return done; });
    return timer.nsecsElapsed() / 1e9;
}

void post(benchmark::State &state)
{
    int i = 0;
    // `i` keeps counting across iterations, so every bare post sends its own code.
    for (auto _ : state)
        state.SetIterationTime(barePostSeconds(i++));
}

void check(benchmark::State &state)
{
    double checked = 0;
    double posted = 0;
    long long checks = 0;
    for (auto _ : state) {
        // A fresh gate is pushed each iteration; its field and button are found by their object
        // names.
        auto *gate = new velmora::GateScreen(QStringLiteral("ev1"), QStringLiteral("Usiku wa Taarab"));
        current->navigator->push(gate);
        auto *field = gate->findChild<QLineEdit *>(QStringLiteral("ticketCode"));
        auto *letIn = gate->findChild<QPushButton *>(QStringLiteral("letIn"));
        double seconds = 0;
        for (int i = 0; i < kCodes; ++i) {
            QElapsedTimer timer;
            timer.start();
            // The codes run from "K7Q2-0000" to "K7Q2-0199": i = 7 gives "K7Q2-0007".
            field->setText(QStringLiteral("K7Q2-%1").arg(i, 4, 10, QLatin1Char('0')));
            letIn->click();
            // A check counts as finished when the gate empties the field, not when the reply
            // arrives.
            Stage::waitUntil([field] { return field->text().isEmpty(); });
            seconds += timer.nsecsElapsed() / 1e9;
            // The bare post is timed after the check's timer is read, so it never counts in
            // `seconds`; with 1.2 s checked over 0.4 s posted, x_post is 3.
            posted += barePostSeconds(i);
        }
        current->navigator->pop();
        // Sending the deferred deletions now destroys whatever the pop scheduled with deleteLater
        // before the next gate is made.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.SetIterationTime(seconds / kCodes);
        checked += seconds;
        checks += kCodes;
    }
    state.counters["x_post"] = checked / posted;
    state.counters["checks"] = double(checks);
}

velmora::PosterContent poster()
{
    velmora::PosterContent content;
    content.url = QStringLiteral("https://velmora.co.tz/@mama");
    content.businessName = QStringLiteral("Duka la Mama Neema");
    content.ownLine = QStringLiteral("Karibu sana, tunapokea mitandao yote!");
    return content;
}

double barePageSeconds()
{
    QElapsedTimer timer;
    timer.start();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF()));
        QPainter painter(&writer);
    }
    benchmark::DoNotOptimize(bytes.size());
    return timer.nsecsElapsed() / 1e9;
}

void pdfA4(benchmark::State &state)
{
    double made = 0;
    double bare = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        // Only the poster's making is inside this timer; the bare page is timed afterwards and
        // summed apart.
        const velmora::Result<QByteArray> pdf = velmora::posterPdf(poster(), QStringLiteral("a4"));
        const double seconds = timer.nsecsElapsed() / 1e9;
        if (!pdf)
            state.SkipWithError("no PDF");
        state.SetIterationTime(seconds);
        made += seconds;
        bare += barePageSeconds();
    }
    state.counters["x_bare"] = made / bare;
}

double emptyPictureSeconds()
{
    QElapsedTimer timer;
    timer.start();
    // The empty picture is filled white so that every pixel is set before it is encoded.
    QImage image(2480, 3507, QImage::Format_RGB32);
    image.fill(Qt::white);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return timer.nsecsElapsed() / 1e9;
}

void png(benchmark::State &state)
{
    // The screen is made and pushed once, so each iteration times png() alone.
    auto *screen = new velmora::PosterScreen(poster().url, poster().businessName);
    current->navigator->push(screen);
    double made = 0;
    double bare = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        const velmora::Result<QByteArray> picture = screen->png();
        const double seconds = timer.nsecsElapsed() / 1e9;
        if (!picture)
            state.SkipWithError("no picture");
        state.SetIterationTime(seconds);
        made += seconds;
        bare += emptyPictureSeconds();
    }
    // Popped and its deferred deletions sent only after every iteration, since all of them share
    // the one screen.
    current->navigator->pop();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    state.counters["x_bare"] = made / bare;
}

} // namespace

BENCHMARK(post)->Unit(benchmark::kMillisecond)->UseManualTime();
// Fixed at 3 iterations because each one lets in 200 codes and makes 200 bare posts.
BENCHMARK(check)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(pdfA4)->Name("pdf_a4")->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(png)->Unit(benchmark::kMillisecond)->UseManualTime();

int main(int argc, char **argv)
{
    // All four benchmarks are run through stageBenchMain, which receives `current`.
    return velmora::bench::stageBenchMain(argc, argv, current);
}

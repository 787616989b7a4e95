// The settings benchmark: opening the settings screen, from its making to its
// first paint in the navigator (README.md here), against opening an empty
// page the same way. Google Benchmark.

#include "bench_stage.h"
#include "shell/settings_screen.h"

#include <QCoreApplication>
#include <QElapsedTimer>

namespace {

velmora::bench::Stage *current = nullptr;

// Pushes the page that `make` returns, paints it, and pops it again.
template <typename Make>
void open(benchmark::State &state, Make make)
{
    velmora::bench::Stage &on = *current;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        QWidget *page = make();
        on.navigator->push(page);
        QCoreApplication::processEvents();
        page->repaint();
        state.SetIterationTime(timer.nsecsElapsed() / 1e9);
        on.navigator->pop();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

void emptyPage(benchmark::State &state)
{
    open(state, [] { return new QWidget; });
}

void settings(benchmark::State &state)
{
    open(state, [] { return new velmora::SettingsScreen; });
}

} // namespace

BENCHMARK(emptyPage)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(30);
BENCHMARK(settings)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(30);

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    {
        velmora::bench::Stage stage;
        stage.navigator->push(new QWidget); // the page under the pushed ones
        current = &stage;
        benchmark::RunSpecifiedBenchmarks();
        current = nullptr;
    }
    benchmark::Shutdown();
    return 0;
}

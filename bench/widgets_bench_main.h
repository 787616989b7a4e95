#pragma once

// The main of a Google Benchmark program over the app's widgets: offscreen
// unless QT_QPA_PLATFORM says otherwise, in the light theme (with the app's
// fonts).

#include "ui/common/theme.h"

#include <QApplication>
#include <benchmark/benchmark.h>

inline int widgetsBenchMain(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    velmora::applyTheme(false);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

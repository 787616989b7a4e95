#pragma once

// What a benchmark of one screen against the local service needs: the
// service to script, the fake platform, the app's state (token "T", English)
// and a window holding one navigator for the screen: the desktop shell's
// size (1400 x 900, the wide layout) unless told otherwise.

#include "core/app_state.h"
#include "local_service.h"
#include "support/fakes.h"
#include "ui/common/desk.h"
#include "ui/common/navigator.h"
#include "ui/common/services.h"
#include "ui/common/theme.h"

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonDocument>
#include <QJsonObject>
#include <QVBoxLayout>
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace velmora::bench {

// How long QJsonDocument alone takes to parse `bytes`, in seconds.
inline double parseSeconds(const QByteArray &bytes)
{
    QElapsedTimer timer;
    timer.start();
    const QJsonDocument document = QJsonDocument::fromJson(bytes);
    benchmark::DoNotOptimize(document.object().size());
    return timer.nsecsElapsed() / 1e9;
}

struct Stage {
    local::LocalService service;
    std::unique_ptr<test::FakePlatform> platform;
    std::unique_ptr<AppState> state;
    Navigator *navigator = nullptr;

    explicit Stage(QSize size = QSize(1400, 900))
    {
        service.start();
        applyTheme(false);
        platform = std::make_unique<test::FakePlatform>();
        setServices(&platform->services);
        state = std::make_unique<AppState>(platform->services, QUrl(QString::fromStdString(service.baseUrl())));
        state->api.token = QStringLiteral("T");
        state->api.lang = QStringLiteral("en");
        Desk::wide = size.width() >= 1000;
        QWidget *host = platform->window.host();
        auto *box = new QVBoxLayout(host);
        box->setContentsMargins(0, 0, 0, 0);
        navigator = new Navigator(host);
        box->addWidget(navigator);
        host->resize(size);
        host->show();
    }
    ~Stage()
    {
        delete platform->window.host()->layout();
        for (QWidget *child : platform->window.host()->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
            delete child;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.reset();
        setServices(nullptr);
        platform.reset();
    }
    Stage(const Stage &) = delete;
    Stage &operator=(const Stage &) = delete;

    // A JSON reply that the HTTP library sends uncompressed: with a charset in
    // its type it leaves the body alone, where it would brotli-compress plain
    // "application/json" at its slowest level, which times the service
    // rather than the client.
    static local::Reply uncompressed(std::string body)
    {
        local::Reply answer = local::Reply::json(std::move(body));
        answer.contentType = "application/json; charset=utf-8";
        return answer;
    }

    template <typename Done>
    static void waitUntil(Done done)
    {
        while (!done())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
};

// The main of a benchmark program whose runs share one stage of type S
// (made after the application, gone before it): offscreen unless
// QT_QPA_PLATFORM says otherwise; `current` points at the stage meanwhile.
template <typename S>
int stageBenchMain(int argc, char **argv, S *&current)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    {
        S stage;
        current = &stage;
        benchmark::RunSpecifiedBenchmarks();
        current = nullptr;
    }
    benchmark::Shutdown();
    return 0;
}

} // namespace velmora::bench

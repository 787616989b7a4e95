// velmora-soak-bench: the alert poll over a long run. PushService checks the
// local service back to back (a 1 ms interval) with the platform fakes; every
// check's replies list 20 notification ids and 20 payment ids never listed
// before. It prints the time per check and the memory (RSS) over the first
// and the last thousand checks, and their ratios.
//
// A check's time is the time from the start of one check (its notifications
// request reaching the service) to the start of the next, so it includes up
// to one interval of waiting for the timer. RSS is read from /proc when each
// check starts.
//
// usage: velmora-soak-bench [--checks N] [--window N] [--ids N]

#include "alerts/push_service.h"
#include "alerts/voice.h"
#include "core/app_state.h"
#include "local_service.h"
#include "support/fakes.h"

#include <QApplication>
#include <QJsonObject>
#include <QTimer>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using velmora::local::Reply;
using velmora::local::Request;

struct Options {
    int checks = 10000;
    int window = 1000; // the checks averaged at each end
    int ids = 20;      // fresh ids per kind and check
};

long residentBytes()
{
    std::ifstream statm("/proc/self/statm");
    long size = 0;
    long resident = 0;
    statm >> size >> resident;
    return resident * ::sysconf(_SC_PAGESIZE);
}

// Filled by the service's thread: one entry per check, reserved up front so
// that recording adds nothing to the memory measured.
struct Record {
    explicit Record(int checks)
    {
        starts.resize(std::size_t(checks) + 1);
        rss.resize(std::size_t(checks) + 1);
    }
    std::vector<Clock::time_point> starts;
    std::vector<long> rss;
    std::atomic<int> begun{0}; // checks whose notifications request has arrived
};

std::string fresh(int check, int ids, bool notes)
{
    std::string items;
    for (int i = 0; i < ids; ++i) {
        const std::string id = std::to_string(std::int64_t(check) * ids + i);
        if (!items.empty())
            items += ',';
        // One amount throughout: the voice holds a repeated amount back, so
        // the poll's cost is measured rather than the announcements'.
        items += notes ? R"({"id":"n)" + id + R"(","title":"Payment received","text":"TSh 1,000","unread":true})"
                       : R"({"id":")" + id + R"(","amount":1000,"customer_name":"Juma Mwakyusa"})";
    }
    return R"({"success":true,"items":[)" + items + "]" + (notes ? R"(,"unread":20})" : "}");
}

double meanMs(const std::vector<Clock::time_point> &starts, int from, int to)
{
    // starts[k] is when check k+1 began; check k lasts starts[k] - starts[k-1].
    return std::chrono::duration<double, std::milli>(starts[std::size_t(to)] - starts[std::size_t(from)]).count() /
           (to - from);
}

double meanMiB(const std::vector<long> &rss, int from, int to)
{
    double sum = 0;
    for (int k = from; k < to; ++k)
        sum += double(rss[std::size_t(k)]);
    return sum / (to - from) / (1024.0 * 1024.0);
}

bool readOptions(int argc, char **argv, Options &options)
{
    for (int i = 1; i < argc; ++i) {
        const auto number = [&](int &out) {
            if (i + 1 >= argc)
                return false;
            out = std::atoi(argv[++i]);
            return out > 0;
        };
        bool ok = false;
        if (std::strcmp(argv[i], "--checks") == 0)
            ok = number(options.checks);
        else if (std::strcmp(argv[i], "--window") == 0)
            ok = number(options.window);
        else if (std::strcmp(argv[i], "--ids") == 0)
            ok = number(options.ids);
        if (!ok)
            return false;
    }
    return options.window * 2 <= options.checks;
}

} // namespace

int main(int argc, char **argv)
{
    Options options;
    if (!readOptions(argc, argv, options)) {
        std::fprintf(stderr, "usage: velmora-soak-bench [--checks N] [--window N] [--ids N] (2 x window <= checks)\n");
        return 2;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    auto record = std::make_shared<Record>(options.checks);
    velmora::local::LocalService service;
    const int ids = options.ids;
    const int checks = options.checks;
    service.setFallback([record, ids, checks](const Request &request) {
        if (request.path == "/api/app/notifications") {
            const int check = record->begun.load();
            if (check <= checks) {
                record->starts[std::size_t(check)] = Clock::now();
                record->rss[std::size_t(check)] = residentBytes();
            }
            record->begun.store(check + 1);
            return Reply::json(fresh(check, ids, true));
        }
        if (request.path == "/api/app/payments")
            return Reply::json(fresh(record->begun.load(), ids, false));
        return Reply::json(R"({"success":false,"message":"Not found"})", 404);
    });
    if (!service.start()) {
        std::fprintf(stderr, "velmora-soak-bench: the local service cannot listen\n");
        return 1;
    }

    velmora::test::FakePlatform platform;
    platform.speech.languages = {QStringLiteral("sw-TZ")};
    velmora::AppState state(platform.services, QUrl(QString::fromStdString(service.baseUrl())));
    state.api.token = QStringLiteral("T");
    state.signedInAs(QJsonObject{{"first_name", "Neema"},
                                 {"last_name", "Mushi"},
                                 {"merchant_code", "582914"},
                                 {"phone", "255754210387"},
                                 {"can", QJsonObject{{"payments.view", true}}}});
    velmora::Voice voice(state.storage, &platform.speech);
    velmora::PushService push(state, voice, &platform.notifications);
    push.intervalMs = 1;

    // What the fakes and the service keep of every call is let go as the run
    // goes, so that only the app's own memory is measured.
    QTimer sweep;
    QObject::connect(&sweep, &QTimer::timeout, [&] {
        platform.notifications.shown.clear();
        platform.speech.spoken.clear();
        platform.journal.clear();
        service.clearRequests();
        if (record->begun.load() > checks) {
            push.stop();
            app.quit();
        }
    });
    sweep.start(20);

    QTimer::singleShot(0, [&push] {
        push.init(); // completes at once
        push.start();
    });
    app.exec();
    service.stop();

    const int n = options.checks;
    const int w = options.window;
    const double firstMs = meanMs(record->starts, 0, w);
    const double lastMs = meanMs(record->starts, n - w, n);
    const double firstMiB = meanMiB(record->rss, 0, w);
    const double lastMiB = meanMiB(record->rss, n - w, n);
    const double growth = double(record->rss[std::size_t(n)] - record->rss[std::size_t(w)]) / (n - w);
    std::printf("checks: %d, %d fresh notification ids and %d fresh payment ids each\n", n, ids, ids);
    std::printf("time per check:   first %d %.3f ms, last %d %.3f ms, last/first %.2f (goal <= 1.20)\n", w, firstMs,
                w, lastMs, lastMs / firstMs);
    std::printf("memory (RSS):     first %d %.1f MiB, last %d %.1f MiB, last/first %.2f\n", w, firstMiB, w, lastMiB,
                lastMiB / firstMiB);
    std::printf("growth per check after the first %d: %.0f bytes (goal < 1024)\n", w, growth);
    return 0;
}

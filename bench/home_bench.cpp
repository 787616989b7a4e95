// velmora-home-bench: start to the signed-in dashboard painted, against the
// local service, beside the bare Qt Widgets window of the start-up benchmark.
//
// The service runs with --signed-in, so that the device token each fresh run
// obtains from "app/hello" is signed in: the app goes from its splash
// through "app/me" to the dashboard and its "home" (and, in the desktop
// shell, "reports"). Each run of the Velmora program has
// VELMORA_BENCH_FIRST_FRAME=1 and VELMORA_BENCH_DASHBOARD=1 and is timed from
// just before the spawn to its "Velmora: first frame" and "Velmora:
// dashboard painted" lines; the bare window to its first frame. Each is
// ended with SIGTERM right after, and its peak RSS read from wait4(): the
// memory of a start to the dashboard against the bare window's. Runs are
// interleaved after one warm-up run of each, each with fresh HOME / XDG_*
// folders.
//
// usage: velmora-home-bench [--runs N] [--platform NAME] [--timeout SECONDS]
//                           [--verbose] [--launcher PATH] [--bare PATH]
//                           [--service-program PATH]

#include "bench_process.h"

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace bench;

constexpr const char *kFirstFrame = "Velmora: first frame";
constexpr const char *kDashboard = "Velmora: dashboard painted";
constexpr double kGoal = 3.0; // the dashboard within this many times the bare window's first frame
constexpr double kMemoryGoal = 1.6; // its peak memory within this many times the bare window's

#ifdef VELMORA_BENCH_SERVICE
constexpr const char *kServicePath = VELMORA_BENCH_SERVICE;
#else
constexpr const char *kServicePath = "";
#endif


// Milliseconds from the spawn to each marker a program writes, and the
// program's peak memory.
struct Times {
    double firstFrame = 0;
    std::optional<double> dashboard; // the Velmora program only
    double peakRssMiB = 0;
};

// One launch: its times, or nothing (with the reason on standard error).
std::optional<Times> runOnce(const std::string &label, const std::string &path, bool dashboard,
                             const RunOptions &options, const std::string &site, bool warmUp)
{
    const PrivateHome home;
    std::vector<std::pair<std::string, std::string>> markers{{"VELMORA_BENCH_FIRST_FRAME", "1"}};
    if (dashboard)
        markers.emplace_back("VELMORA_BENCH_DASHBOARD", "1");
    const std::vector<std::string> environment = environmentFor(home, options.platform, site, markers);
    const Clock::time_point started = Clock::now();
    std::optional<Child> child = spawn(path, {}, environment, Read::Stderr);
    if (!child)
        return std::nullopt;
    const Clock::time_point deadline = started + std::chrono::seconds(options.timeoutSeconds);
    std::string text;
    const std::optional<Clock::time_point> frame = awaitMarker(child->err, text, kFirstFrame, deadline);
    std::optional<Clock::time_point> shown;
    if (frame && dashboard)
        shown = awaitMarker(child->err, text, kDashboard, deadline);
    const auto [status, resources] = finish(*child, text, std::chrono::seconds(10));

    if (!frame || (dashboard && !shown)) {
        std::fprintf(stderr, "%s: %s: no \"%s\" within %d s (%s)\n", programName, label.c_str(),
                     frame ? kDashboard : kFirstFrame, options.timeoutSeconds, describe(status).c_str());
        showOutput(text);
        return std::nullopt;
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "%s: %s did not end cleanly on SIGTERM (%s)\n", programName, label.c_str(),
                     describe(status).c_str());
        showOutput(text);
        return std::nullopt;
    }
    const auto since = [started](Clock::time_point at) {
        return std::chrono::duration<double, std::milli>(at - started).count();
    };
    Times times;
    times.firstFrame = since(*frame);
    if (shown)
        times.dashboard = since(*shown);
    times.peakRssMiB = double(resources.ru_maxrss) / 1024.0; // ru_maxrss is in KiB on Linux
    if (options.verbose) {
        std::printf("  %-22s first frame %8.1f ms", label.c_str(), times.firstFrame);
        if (times.dashboard)
            std::printf("   dashboard %8.1f ms", *times.dashboard);
        std::printf("   %6.1f MiB%s\n", times.peakRssMiB, warmUp ? "  (warm-up)" : "");
    }
    return times;
}

int usage(const char *message)
{
    std::fprintf(stderr,
                 "velmora-home-bench: %s\n"
                 "usage: velmora-home-bench [--runs N] [--platform NAME] [--timeout SECONDS] [--verbose]\n"
                 "                          [--launcher PATH] [--bare PATH] [--service-program PATH]\n"
                 "%s",
                 message, optionHelp);
    return 2;
}

} // namespace

int main(int argc, char **argv)
{
    bench::programName = "velmora-home-bench";
    RunOptions options{.launcher = VELMORA_BENCH_LAUNCHER, .bare = VELMORA_BENCH_BARE, .servicePath = kServicePath};
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        std::string error;
        if (readOption(argc, argv, i, options, error)) {
            if (!error.empty())
                return usage(error.c_str());
        } else if (arg == "--help" || arg == "-h") {
            usage("start to the signed-in dashboard against a bare Qt Widgets window");
            return 0;
        } else {
            return usage(("unknown argument " + arg).c_str());
        }
    }
    for (const std::string *path : {&options.launcher, &options.bare}) {
        if (::access(path->c_str(), X_OK) != 0) {
            std::fprintf(stderr, "velmora-home-bench: not built: %s\n", path->c_str());
            return 1;
        }
    }
    Service service;
    if (!service.start(options.servicePath, {"--signed-in"}, options.timeoutSeconds))
        return 1;

    const char *bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    std::printf("Velmora home: launch to the signed-in dashboard painted, against the bare window's first frame\n");
    std::printf("  launcher  %s\n  bare      %s\n", options.launcher.c_str(), options.bare.c_str());
    std::printf("  platform  %s    site %s (velmora-local-service --signed-in)\n", options.platform.c_str(),
                service.url.c_str());
    std::printf("  session bus %s; %d runs each, interleaved, after 1 warm-up run of each\n",
                bus && *bus ? "present" : "none", options.runs);
    std::fflush(stdout);

    const auto run = [&](bool velmora, bool warmUp) {
        return velmora ? runOnce("Velmora (launcher)", options.launcher, true, options, service.url, warmUp)
                       : runOnce("bare Qt window", options.bare, false, options, service.url, warmUp);
    };
    if (!run(true, true) || !run(false, true))
        return 1;
    std::vector<double> frames, dashboards, bares, memory, bareMemory;
    for (int round = 0; round < options.runs; ++round) {
        // ABBA: neither program always runs right after the other.
        for (const bool velmora : {round % 2 == 0, round % 2 != 0}) {
            const std::optional<Times> times = run(velmora, false);
            if (!times)
                return 1;
            if (velmora) {
                frames.push_back(times->firstFrame);
                dashboards.push_back(*times->dashboard);
                memory.push_back(times->peakRssMiB);
            } else {
                bares.push_back(times->firstFrame);
                bareMemory.push_back(times->peakRssMiB);
            }
        }
    }

    std::printf("\n%-34s %10s %10s %12s\n", "(ms)", "median", "min", "x bare");
    const auto line = [&](const char *label, const std::vector<double> &values) {
        std::printf("%-34s %10.1f %10.1f %11.2fx\n", label, median(values), minimum(values),
                    median(values) / median(bares));
    };
    line("bare window, first frame", bares);
    line("Velmora, first frame", frames);
    line("Velmora, dashboard painted", dashboards);
    std::printf("\n%-34s %10s %10s %12s\n", "peak RSS (MiB)", "median", "min", "x bare");
    std::printf("%-34s %10.1f %10.1f %11.2fx\n", "bare window", median(bareMemory), minimum(bareMemory), 1.0);
    std::printf("%-34s %10.1f %10.1f %11.2fx\n", "Velmora, to the dashboard", median(memory), minimum(memory),
                median(memory) / median(bareMemory));
    const double ratio = median(dashboards) / median(bares);
    const double memoryRatio = median(memory) / median(bareMemory);
    std::printf("\ngoal: the dashboard <= %.0fx the bare window's first frame (medians): %.2fx, %s\n", kGoal, ratio,
                ratio <= kGoal ? "met" : "NOT met");
    std::printf("goal: its peak memory <= %.1fx the bare window's (medians): %.2fx, %s\n", kMemoryGoal, memoryRatio,
                memoryRatio <= kMemoryGoal ? "met" : "NOT met");
    return 0;
}

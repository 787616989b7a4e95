// velmora-startup-bench: whole-process start-up of the Velmora program against
// a bare Qt Widgets window built by the same build (velmora-bare-window).
//
// Each run starts the program with VELMORA_BENCH_FIRST_FRAME=1, takes the
// time from just before the spawn to the marker line on its standard error,
// then ends it with SIGTERM and reads its peak RSS from wait4(). Runs are
// interleaved (the order alternates every round) after one warm-up run of
// each; every run gets fresh HOME / XDG_* folders, so that the launcher's
// single-instance lock and any saved state never carry over.
//
// usage: velmora-startup-bench [--runs N] [--platform NAME] [--service]
//                              [--service-program PATH] [--timeout SECONDS]
//                              [--verbose] [--launcher PATH] [--bare PATH]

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

constexpr const char *kMarker = "Velmora: first frame";
constexpr const char *kUnusedSite = "http://127.0.0.1:9/";

#ifdef VELMORA_BENCH_SERVICE
constexpr const char *kServicePath = VELMORA_BENCH_SERVICE;
#else
constexpr const char *kServicePath = "";
#endif

struct Options : RunOptions {
    Options() : RunOptions{.launcher = VELMORA_BENCH_LAUNCHER, .bare = VELMORA_BENCH_BARE, .servicePath = kServicePath} {}
    bool service = false;
};

struct Sample {
    double firstFrameMs = 0;
    double peakRssMiB = 0;
};

struct Program {
    std::string label;
    std::string path;
    std::vector<Sample> samples;
};

// One launch of program: the sample, or nothing (with the reason on
// standard error) if it did not paint or did not end cleanly.
std::optional<Sample> runOnce(const Program &program, const Options &options, const std::string &site,
                              bool warmUp = false)
{
    const PrivateHome home;
    const std::vector<std::string> environment =
        environmentFor(home, options.platform, site, {{"VELMORA_BENCH_FIRST_FRAME", "1"}});
    const Clock::time_point started = Clock::now();
    std::optional<Child> child = spawn(program.path, {}, environment, Read::Stderr);
    if (!child)
        return std::nullopt;
    std::string text;
    const std::optional<Clock::time_point> painted =
        awaitMarker(child->err, text, kMarker, started + std::chrono::seconds(options.timeoutSeconds));
    const auto [status, resources] = finish(*child, text, std::chrono::seconds(10));

    if (!painted) {
        std::fprintf(stderr, "velmora-startup-bench: %s: no first-frame marker within %d s (%s)\n",
                     program.label.c_str(), options.timeoutSeconds, describe(status).c_str());
        showOutput(text);
        return std::nullopt;
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "velmora-startup-bench: %s did not end cleanly on SIGTERM (%s)\n",
                     program.label.c_str(), describe(status).c_str());
        showOutput(text);
        return std::nullopt;
    }
    Sample sample;
    sample.firstFrameMs = std::chrono::duration<double, std::milli>(*painted - started).count();
    sample.peakRssMiB = double(resources.ru_maxrss) / 1024.0; // ru_maxrss is in KiB on Linux
    if (options.verbose)
        std::printf("  %-22s %8.1f ms %8.1f MiB%s\n", program.label.c_str(), sample.firstFrameMs, sample.peakRssMiB,
                    warmUp ? "  (warm-up)" : "");
    return sample;
}

std::vector<double> column(const Program &program, double Sample::*field)
{
    std::vector<double> values;
    for (const Sample &sample : program.samples)
        values.push_back(sample.*field);
    return values;
}

int usage(const char *message)
{
    std::fprintf(stderr,
                 "velmora-startup-bench: %s\n"
                 "usage: velmora-startup-bench [--runs N] [--platform NAME] [--service] [--service-program PATH]\n"
                 "                             [--timeout SECONDS] [--verbose] [--launcher PATH] [--bare PATH]\n"
                 "  --service       run against velmora-local-service instead of an unused loopback port\n"
                 "%s",
                 message, optionHelp);
    return 2;
}

} // namespace

int main(int argc, char **argv)
{
    bench::programName = "velmora-startup-bench";
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Naming a service program runs against it.
        options.service = options.service || arg == "--service" || arg == "--service-program";
        std::string error;
        if (readOption(argc, argv, i, options, error)) {
            if (!error.empty())
                return usage(error.c_str());
        } else if (arg == "--help" || arg == "-h") {
            usage("start-up of the Velmora program against a bare Qt Widgets window");
            return 0;
        } else if (arg != "--service") {
            return usage(("unknown argument " + arg).c_str());
        }
    }

    Service service;
    std::string site = kUnusedSite;
    std::string siteNote = "unused loopback port, so the app takes its start-error path";
    if (options.service) {
        if (!service.start(options.servicePath, {}, options.timeoutSeconds))
            return 1;
        site = service.url;
        siteNote = "velmora-local-service with the sample business";
    }

    Program launcher{"Velmora (launcher)", options.launcher, {}};
    Program bare{"bare Qt window", options.bare, {}};
    for (const Program *program : {&launcher, &bare}) {
        if (::access(program->path.c_str(), X_OK) != 0) {
            std::fprintf(stderr, "velmora-startup-bench: %s is not built: %s\n", program->label.c_str(),
                         program->path.c_str());
            return 1;
        }
    }

    const char *bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    std::printf("Velmora start-up: launch to first painted frame, and peak RSS\n");
    std::printf("  launcher  %s\n  bare      %s\n", launcher.path.c_str(), bare.path.c_str());
    std::printf("  platform  %s    site %s (%s)\n", options.platform.c_str(), site.c_str(), siteNote.c_str());
    std::printf("  session bus %s; %d runs each, interleaved, after 1 warm-up run of each\n",
                bus && *bus ? "present" : "none", options.runs);
    std::fflush(stdout);

    for (Program *program : {&launcher, &bare}) {
        if (!runOnce(*program, options, site, true))
            return 1;
    }
    for (int round = 0; round < options.runs; ++round) {
        // ABBA: neither program always runs right after the other.
        Program *first = round % 2 ? &bare : &launcher;
        Program *second = round % 2 ? &launcher : &bare;
        for (Program *program : {first, second}) {
            const std::optional<Sample> sample = runOnce(*program, options, site);
            if (!sample)
                return 1;
            program->samples.push_back(*sample);
        }
    }

    const auto timeL = column(launcher, &Sample::firstFrameMs);
    const auto timeB = column(bare, &Sample::firstFrameMs);
    const auto rssL = column(launcher, &Sample::peakRssMiB);
    const auto rssB = column(bare, &Sample::peakRssMiB);

    std::printf("\n%-22s %22s   %22s\n", "", "first frame (ms) ", "peak RSS (MiB) ");
    std::printf("%-22s %11s %10s   %11s %10s\n", "", "median", "min", "median", "min");
    std::printf("%-22s %11.1f %10.1f   %11.1f %10.1f\n", launcher.label.c_str(), median(timeL), minimum(timeL),
                median(rssL), minimum(rssL));
    std::printf("%-22s %11.1f %10.1f   %11.1f %10.1f\n", bare.label.c_str(), median(timeB), minimum(timeB),
                median(rssB), minimum(rssB));
    std::printf("%-22s %10.2fx %9.2fx   %10.2fx %9.2fx\n", "launcher / bare", median(timeL) / median(timeB),
                minimum(timeL) / minimum(timeB), median(rssL) / median(rssB), minimum(rssL) / minimum(rssB));
    const double ratio = median(timeL) / median(timeB);
    std::printf("\ngoal: launcher first frame <= 1.3x the bare window's (medians): %.2fx, %s\n", ratio,
                ratio <= 1.3 ? "met" : "NOT met");
    return 0;
}

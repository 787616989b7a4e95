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

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

extern char **environ;

namespace {

using Clock = std::chrono::steady_clock;

constexpr const char *kMarker = "Velmora: first frame";
constexpr const char *kUnusedSite = "http://127.0.0.1:9/";

#ifdef VELMORA_BENCH_SERVICE
constexpr const char *kServicePath = VELMORA_BENCH_SERVICE;
#else
constexpr const char *kServicePath = "";
#endif

struct Options {
    int runs = 15;
    std::string platform = "offscreen";
    bool service = false;
    int timeoutSeconds = 30;
    bool verbose = false;
    std::string launcher = VELMORA_BENCH_LAUNCHER;
    std::string bare = VELMORA_BENCH_BARE;
    std::string servicePath = kServicePath;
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

// A started child; the one of its outputs that is read comes through a pipe.
struct Child {
    pid_t pid = -1;
    int err = -1;
    int out = -1;
};

void closeFd(int &fd)
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

// The programs measured: standard error read, standard output dropped. The
// local service: standard output read, standard error left as this one's.
enum class Read { Stderr, Stdout };

std::optional<Child> spawn(const std::string &path, const std::vector<std::string> &arguments,
                           const std::vector<std::string> &environment, Read read)
{
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0)
        return std::nullopt;

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    if (read == Read::Stderr) {
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_adddup2(&actions, ends[1], 2);
    } else {
        posix_spawn_file_actions_adddup2(&actions, ends[1], 1);
    }

    std::vector<char *> argv;
    argv.push_back(const_cast<char *>(path.c_str()));
    for (const std::string &argument : arguments)
        argv.push_back(const_cast<char *>(argument.c_str()));
    argv.push_back(nullptr);
    std::vector<char *> envp;
    for (const std::string &entry : environment)
        envp.push_back(const_cast<char *>(entry.c_str()));
    envp.push_back(nullptr);

    Child child;
    const int failed = posix_spawn(&child.pid, path.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(ends[1]);
    ::fcntl(ends[0], F_SETFL, ::fcntl(ends[0], F_GETFL) | O_NONBLOCK);
    (read == Read::Stderr ? child.err : child.out) = ends[0];
    if (failed != 0) {
        std::fprintf(stderr, "velmora-startup-bench: cannot start %s: %s\n", path.c_str(), std::strerror(failed));
        closeFd(child.err);
        closeFd(child.out);
        return std::nullopt;
    }
    return child;
}

// Appends what is ready on fd (non-blocking) to text; closes fd at its end.
void drain(int &fd, std::string &text)
{
    char buffer[4096];
    while (fd >= 0) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got > 0) {
            text.append(buffer, std::size_t(got));
        } else if (got < 0 && errno == EINTR) {
            continue;
        } else if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            return;
        } else {
            closeFd(fd);
        }
    }
}

bool hasLine(const std::string &text, const char *line)
{
    const std::string wanted = std::string(line) + "\n";
    return text.rfind(wanted, 0) == 0 || text.find("\n" + wanted) != std::string::npos;
}

// Waits for the marker (or the child's end, or the deadline) while reading
// fd; the time at which the marker came, if it came.
std::optional<Clock::time_point> awaitMarker(int &fd, std::string &text, Clock::time_point deadline)
{
    while (fd >= 0) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0)
            return std::nullopt;
        pollfd watched{fd, POLLIN, 0};
        const int ready = ::poll(&watched, 1, int(std::min<long long>(left, 1000)));
        if (ready < 0 && errno != EINTR)
            return std::nullopt;
        if (ready <= 0)
            continue;
        drain(fd, text);
        if (hasLine(text, kMarker))
            return Clock::now();
    }
    return std::nullopt;
}

// Ends the child with SIGTERM (SIGKILL if it is still there after the
// grace), reading its output meanwhile so that it never blocks on a full
// pipe; its status and resource use.
std::pair<int, rusage> finish(Child &child, std::string &text, std::chrono::seconds grace)
{
    ::kill(child.pid, SIGTERM);
    const Clock::time_point killAt = Clock::now() + grace;
    bool killed = false;
    int status = 0;
    rusage usage{};
    for (;;) {
        const pid_t done = ::wait4(child.pid, &status, WNOHANG, &usage);
        if (done == child.pid)
            break;
        if (done < 0 && errno != EINTR)
            break;
        if (!killed && Clock::now() >= killAt) {
            ::kill(child.pid, SIGKILL);
            killed = true;
        }
        pollfd watched{child.err, POLLIN, 0};
        if (::poll(&watched, child.err >= 0 ? 1 : 0, 20) > 0)
            drain(child.err, text);
    }
    closeFd(child.err);
    closeFd(child.out);
    return {status, usage};
}

std::string describe(int status)
{
    if (WIFEXITED(status))
        return "exit " + std::to_string(WEXITSTATUS(status));
    if (WIFSIGNALED(status))
        return std::string("signal ") + std::to_string(WTERMSIG(status)) + " (" + strsignal(WTERMSIG(status)) + ")";
    return "status " + std::to_string(status);
}

void showOutput(const std::string &text)
{
    if (text.empty())
        return;
    std::fprintf(stderr, "---- its standard error ----\n%s%s----\n", text.c_str(),
                 text.back() == '\n' ? "" : "\n");
}

// Fresh HOME and XDG folders for one run (the runtime folder 0700, as Qt
// wants it); removed after the run.
struct PrivateHome {
    std::filesystem::path root;

    PrivateHome()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "velmora-bench-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            std::perror("velmora-startup-bench: mkdtemp");
            std::exit(1);
        }
        root = pattern;
        for (const char *sub : {"home", "config", "cache", "data", "state", "runtime"})
            std::filesystem::create_directory(root / sub);
        ::chmod((root / "runtime").c_str(), 0700);
    }
    ~PrivateHome()
    {
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }
    PrivateHome(const PrivateHome &) = delete;
    PrivateHome &operator=(const PrivateHome &) = delete;
};

std::string variable(const char *name)
{
    const char *value = std::getenv(name);
    return value ? value : "";
}

// This process's environment with the variables that each run sets.
std::vector<std::string> environmentFor(const PrivateHome &home, const Options &options, const std::string &site)
{
    std::vector<std::pair<std::string, std::string>> set = {
        {"HOME", (home.root / "home").string()},
        {"XDG_CONFIG_HOME", (home.root / "config").string()},
        {"XDG_CACHE_HOME", (home.root / "cache").string()},
        {"XDG_DATA_HOME", (home.root / "data").string()},
        {"XDG_STATE_HOME", (home.root / "state").string()},
        {"XDG_RUNTIME_DIR", (home.root / "runtime").string()},
        {"QT_QPA_PLATFORM", options.platform},
        {"VELMORA_BENCH_FIRST_FRAME", "1"},
        {"VELMORA_SITE_URL", site},
    };
    // The display must stay reachable from the private HOME and runtime
    // folder: the X authority file is looked for in HOME, a relative
    // Wayland socket name in XDG_RUNTIME_DIR.
    const std::string realHome = variable("HOME");
    const std::string authority = realHome + "/.Xauthority";
    if (variable("XAUTHORITY").empty() && !realHome.empty() && ::access(authority.c_str(), R_OK) == 0)
        set.emplace_back("XAUTHORITY", authority);
    const std::string wayland = variable("WAYLAND_DISPLAY");
    if (!wayland.empty() && wayland.front() != '/' && !variable("XDG_RUNTIME_DIR").empty())
        set.emplace_back("WAYLAND_DISPLAY", variable("XDG_RUNTIME_DIR") + "/" + wayland);
    std::vector<std::string> environment;
    for (char **entry = environ; *entry; ++entry) {
        const std::string text = *entry;
        const std::string name = text.substr(0, text.find('='));
        const bool replaced = std::any_of(set.begin(), set.end(), [&](const auto &pair) { return pair.first == name; });
        if (!replaced)
            environment.push_back(text);
    }
    for (const auto &[name, value] : set)
        environment.push_back(name + "=" + value);
    return environment;
}

// One launch of program: the sample, or nothing (with the reason on
// standard error) if it did not paint or did not end cleanly.
std::optional<Sample> runOnce(const Program &program, const Options &options, const std::string &site,
                              bool warmUp = false)
{
    const PrivateHome home;
    const std::vector<std::string> environment = environmentFor(home, options, site);
    const Clock::time_point started = Clock::now();
    std::optional<Child> child = spawn(program.path, {}, environment, Read::Stderr);
    if (!child)
        return std::nullopt;
    std::string text;
    const std::optional<Clock::time_point> painted =
        awaitMarker(child->err, text, started + std::chrono::seconds(options.timeoutSeconds));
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

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0;
}

double minimum(const std::vector<double> &values)
{
    return *std::min_element(values.begin(), values.end());
}

std::vector<double> column(const Program &program, double Sample::*field)
{
    std::vector<double> values;
    for (const Sample &sample : program.samples)
        values.push_back(sample.*field);
    return values;
}

// The local service with its sample business on a port it picks; its base
// address comes on its first line of standard output.
struct Service {
    std::optional<Child> child;
    std::string url;

    bool start(const Options &options)
    {
        const std::string &path = options.servicePath;
        if (path.empty() || ::access(path.c_str(), X_OK) != 0) {
            std::fprintf(stderr,
                         "velmora-startup-bench: --service: velmora-local-service is not built (%s); "
                         "--service-program PATH names another\n",
                         path.empty() ? "no such target" : path.c_str());
            return false;
        }
        std::vector<std::string> environment;
        for (char **entry = environ; *entry; ++entry)
            environment.emplace_back(*entry);
        child = spawn(path, {"--port", "0"}, environment, Read::Stdout);
        if (!child)
            return false;
        std::string text;
        const Clock::time_point deadline = Clock::now() + std::chrono::seconds(options.timeoutSeconds);
        while (child->out >= 0 && Clock::now() < deadline && text.find('\n') == std::string::npos) {
            pollfd watched{child->out, POLLIN, 0};
            if (::poll(&watched, 1, 100) > 0)
                drain(child->out, text);
        }
        const std::string prefix = "Velmora local service on ";
        const std::size_t at = text.find(prefix);
        if (at == std::string::npos) {
            std::fprintf(stderr, "velmora-startup-bench: the local service did not start\n");
            return false;
        }
        url = text.substr(at + prefix.size());
        url = url.substr(0, url.find('\n'));
        return true;
    }
    ~Service()
    {
        if (child) {
            std::string ignored;
            finish(*child, ignored, std::chrono::seconds(5));
        }
    }
};

int usage(const char *message)
{
    std::fprintf(stderr,
                 "velmora-startup-bench: %s\n"
                 "usage: velmora-startup-bench [--runs N] [--platform NAME] [--service] [--service-program PATH]\n"
                 "                             [--timeout SECONDS] [--verbose] [--launcher PATH] [--bare PATH]\n"
                 "  --runs N        measured runs of each program (default 15), after one warm-up each\n"
                 "  --platform NAME QT_QPA_PLATFORM for both programs (default offscreen; xcb with a display)\n"
                 "  --service       run against velmora-local-service instead of an unused loopback port\n"
                 "  --service-program PATH  that service program, when this build has none\n"
                 "  --verbose       print every run\n",
                 message);
    return 2;
}

} // namespace

int main(int argc, char **argv)
{
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--service") {
            options.service = true;
        } else if (arg == "--verbose") {
            options.verbose = true;
        } else if ((arg == "--runs" || arg == "--timeout") && hasValue) {
            char *end = nullptr;
            const long n = std::strtol(argv[++i], &end, 10);
            if (*end != '\0' || n < 1 || n > 10000)
                return usage((arg + " takes a positive number").c_str());
            (arg == "--runs" ? options.runs : options.timeoutSeconds) = int(n);
        } else if (arg == "--platform" && hasValue) {
            options.platform = argv[++i];
        } else if (arg == "--service-program" && hasValue) {
            options.service = true;
            options.servicePath = argv[++i];
        } else if (arg == "--launcher" && hasValue) {
            options.launcher = argv[++i];
        } else if (arg == "--bare" && hasValue) {
            options.bare = argv[++i];
        } else if (arg == "--help" || arg == "-h") {
            usage("start-up of the Velmora program against a bare Qt Widgets window");
            return 0;
        } else {
            return usage(("unknown argument " + arg).c_str());
        }
    }

    Service service;
    std::string site = kUnusedSite;
    std::string siteNote = "unused loopback port, so the app takes its start-error path";
    if (options.service) {
        if (!service.start(options))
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

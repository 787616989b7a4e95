/*
 * Runs the benchmarked programs and the local service as child processes and watches one output of
 * each through a pipe. spawn returns a Child whose read end is non-blocking, and drain,
 * awaitMarker and finish all append from it into one string that the caller holds. finish ends,
 * reaps and closes the child. PrivateHome and environmentFor give each run fresh HOME and XDG
 * folders while keeping the display reachable. readOption, median and minimum serve the runners'
 * command lines and results, and Service starts the local service and reads its address from the
 * first line it prints.
 */
#include "bench_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// The POSIX environment of this process, copied by environmentFor and Service::start.
extern char **environ;

namespace bench {

const char *programName = "velmora-bench";

// Setting fd to -1 makes a second call harmless and ends the loops that run while fd >= 0.
void closeFd(int &fd)
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

std::optional<Child> spawn(const std::string &path, const std::vector<std::string> &arguments,
                           const std::vector<std::string> &environment, Read read)
{
    int ends[2];
    // O_CLOEXEC keeps both ends out of the child except the copy made by dup2, which does not
    // inherit close-on-exec.
    if (::pipe2(ends, O_CLOEXEC) != 0)
        return std::nullopt;

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Standard input comes from /dev/null, so the child never waits on this terminal.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    // Only one output goes to the pipe: stderr with stdout dropped, or stdout with stderr left as
    // this process's.
    if (read == Read::Stderr) {
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_adddup2(&actions, ends[1], 2);
    } else {
        posix_spawn_file_actions_adddup2(&actions, ends[1], 1);
    }

    std::vector<char *> argv;
    // posix_spawn takes char *const *, hence the casts; the strings outlive the call.
    argv.push_back(const_cast<char *>(path.c_str()));
    for (const std::string &argument : arguments)
        argv.push_back(const_cast<char *>(argument.c_str()));
    argv.push_back(nullptr);
    std::vector<char *> envp;
    for (const std::string &entry : environment)
        envp.push_back(const_cast<char *>(entry.c_str()));
    envp.push_back(nullptr);

    Child child;
    // posix_spawn returns its error number instead of setting errno, so strerror(failed) reports
    // it.
    const int failed = posix_spawn(&child.pid, path.c_str(), &actions, nullptr, argv.data(), envp.data());
    // The parent's write end is closed so that reads see end of file once the child exits. The
    // read end is made non-blocking so that drain returns when nothing is waiting.
    posix_spawn_file_actions_destroy(&actions);
    ::close(ends[1]);
    ::fcntl(ends[0], F_SETFL, ::fcntl(ends[0], F_GETFL) | O_NONBLOCK);
    (read == Read::Stderr ? child.err : child.out) = ends[0];
    // The read end is stored before the check, so closing both fields on failure releases it
    // whichever one holds it.
    if (failed != 0) {
        std::fprintf(stderr, "%s: cannot start %s: %s\n", programName, path.c_str(), std::strerror(failed));
        closeFd(child.err);
        closeFd(child.out);
        return std::nullopt;
    }
    return child;
}

// For example, with 10000 bytes waiting it reads 4096, 4096 and 1808, then stops on EAGAIN with fd
// still open; 0 (end of file) or any other error closes fd.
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

namespace {

// Matches whole lines only: for marker "ready", "ready\n" and "x\nready\n" match, but "already\n"
// and a final "ready" without a newline do not.
bool hasLine(const std::string &text, const char *line)
{
    const std::string wanted = std::string(line) + "\n";
    return text.rfind(wanted, 0) == 0 || text.find("\n" + wanted) != std::string::npos;
}

} // namespace

std::optional<Clock::time_point> awaitMarker(int &fd, std::string &text, const char *marker,
                                             Clock::time_point deadline)
{
    if (hasLine(text, marker))
        return Clock::now();
    while (fd >= 0) {
        // Each poll waits at most 1000 ms, so the deadline is checked again at least once a
        // second; the cast to int is bounded by that minimum.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0)
            return std::nullopt;
        pollfd watched{fd, POLLIN, 0};
        const int ready = ::poll(&watched, 1, int(std::min<long long>(left, 1000)));
        // EINTR and a poll timeout both loop back to the deadline check; any other poll error ends
        // the wait.
        if (ready < 0 && errno != EINTR)
            return std::nullopt;
        if (ready <= 0)
            continue;
        drain(fd, text);
        if (hasLine(text, marker))
            return Clock::now();
    }
    // drain has closed fd at end of file: the child stopped writing without printing the marker.
    return std::nullopt;
}

std::pair<int, rusage> finish(Child &child, std::string &text, std::chrono::seconds grace)
{
    ::kill(child.pid, SIGTERM);
    const Clock::time_point killAt = Clock::now() + grace;
    bool killed = false;
    int status = 0;
    rusage usage{};
    // wait4 with WNOHANG never blocks; the short poll on stderr paces the loop at 20 ms and keeps
    // the pipe emptied. Once err is closed, poll is given no descriptors and only sleeps.
    for (;;) {
        const pid_t done = ::wait4(child.pid, &status, WNOHANG, &usage);
        if (done == child.pid)
            break;
        // A wait4 failure other than EINTR (no such child) leaves status at 0.
        if (done < 0 && errno != EINTR)
            break;
        // SIGKILL is sent at most once, after the grace period runs out.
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
    // Neither exited nor signalled, such as stopped: the raw number.
    return "status " + std::to_string(status);
}

void showOutput(const std::string &text)
{
    if (text.empty())
        return;
    // A newline is added only when the text lacks one, so the closing rule starts its own line.
    std::fprintf(stderr, "---- its standard error ----\n%s%s----\n", text.c_str(),
                 text.back() == '\n' ? "" : "\n");
}

PrivateHome::PrivateHome()
{
    // mkdtemp replaces the XXXXXX in place, so the pattern is passed through a writable buffer.
    std::string pattern = (std::filesystem::temp_directory_path() / "velmora-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        std::fprintf(stderr, "%s: mkdtemp: %s\n", programName, std::strerror(errno));
        // Without a private home no run is possible, so the whole program exits.
        std::exit(1);
    }
    root = pattern;
    // The runtime folder is then limited to 0700.
    for (const char *sub : {"home", "config", "cache", "data", "state", "runtime"})
        std::filesystem::create_directory(root / sub);
    ::chmod((root / "runtime").c_str(), 0700);
}

PrivateHome::~PrivateHome()
{
    // The non-throwing overload keeps the destructor from throwing on a removal error.
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
}

namespace {

std::string variable(const char *name)
{
    const char *value = std::getenv(name);
    // An unset variable reads as "", the same as an empty one.
    return value ? value : "";
}

} // namespace

std::vector<std::string> environmentFor(const PrivateHome &home, const std::string &platform, const std::string &site,
                                        const std::vector<std::pair<std::string, std::string>> &extra)
{
    std::vector<std::pair<std::string, std::string>> set = {
        {"HOME", (home.root / "home").string()},
        {"XDG_CONFIG_HOME", (home.root / "config").string()},
        {"XDG_CACHE_HOME", (home.root / "cache").string()},
        {"XDG_DATA_HOME", (home.root / "data").string()},
        {"XDG_STATE_HOME", (home.root / "state").string()},
        {"XDG_RUNTIME_DIR", (home.root / "runtime").string()},
        {"QT_QPA_PLATFORM", platform},
        {"VELMORA_SITE_URL", site},
    };
    // Every name in set is dropped from the inherited environment before the set is appended.
    set.insert(set.end(), extra.begin(), extra.end());
    // The display must stay reachable from the private HOME and runtime
    // folder: the X authority file is looked for in HOME, a relative
    // Wayland socket name in XDG_RUNTIME_DIR.
    const std::string realHome = variable("HOME");
    const std::string authority = realHome + "/.Xauthority";
    // XAUTHORITY is added only when unset and the real ~/.Xauthority can be read.
    if (variable("XAUTHORITY").empty() && !realHome.empty() && ::access(authority.c_str(), R_OK) == 0)
        set.emplace_back("XAUTHORITY", authority);
    const std::string wayland = variable("WAYLAND_DISPLAY");
    // A relative name such as "wayland-0" becomes a path under the real XDG_RUNTIME_DIR; an
    // absolute name is left as it is.
    if (!wayland.empty() && wayland.front() != '/' && !variable("XDG_RUNTIME_DIR").empty())
        set.emplace_back("WAYLAND_DISPLAY", variable("XDG_RUNTIME_DIR") + "/" + wayland);
    std::vector<std::string> environment;
    for (char **entry = environ; *entry; ++entry) {
        const std::string text = *entry;
        // The name runs up to the first '='; an entry without '=' is its whole text.
        const std::string name = text.substr(0, text.find('='));
        const bool replaced = std::any_of(set.begin(), set.end(), [&](const auto &pair) { return pair.first == name; });
        if (!replaced)
            environment.push_back(text);
    }
    for (const auto &[name, value] : set)
        environment.push_back(name + "=" + value);
    return environment;
}

bool readOption(int argc, char **argv, int &i, RunOptions &options, std::string &error)
{
    const std::string arg = argv[i];
    if (arg == "--verbose") {
        options.verbose = true;
        return true;
    }
    // An option with no value after it is reported as unknown (false).
    if (i + 1 >= argc)
        return false;
    if (arg == "--runs" || arg == "--timeout") {
        char *end = nullptr;
        // Rejects "12x", an empty value (n = 0) and anything outside 1 to 10000. i has already
        // moved past the value, even when the value is bad.
        const long n = std::strtol(argv[++i], &end, 10);
        if (*end != '\0' || n < 1 || n > 10000)
            error = arg + " takes a positive number";
        else
            (arg == "--runs" ? options.runs : options.timeoutSeconds) = int(n);
        return true;
    }
    std::string *value = arg == "--platform"          ? &options.platform
                         : arg == "--launcher"        ? &options.launcher
                         : arg == "--bare"            ? &options.bare
                         : arg == "--service-program" ? &options.servicePath
                                                      : nullptr;
    if (!value)
        return false;
    *value = argv[++i];
    return true;
}

const char *const optionHelp =
    "  --runs N        measured runs of each program (default 15), after one warm-up each\n"
    "  --platform NAME QT_QPA_PLATFORM for both programs (default offscreen; xcb with a display)\n"
    "  --service-program PATH  the velmora-local-service to start, when this build has none\n"
    "  --verbose       print every run\n";

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    // For {3, 1, 2, 4}: sorted 1, 2, 3, 4, even count, (2 + 3) / 2 = 2.5.
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0;
}

double minimum(const std::vector<double> &values)
{
    // values must not be empty.
    return *std::min_element(values.begin(), values.end());
}

bool Service::start(const std::string &path, const std::vector<std::string> &arguments, int timeoutSeconds)
{
    // The X_OK check gives a clearer message than a failed spawn.
    if (path.empty() || ::access(path.c_str(), X_OK) != 0) {
        std::fprintf(stderr,
                     "%s: velmora-local-service is not built (%s); --service-program PATH names another\n",
                     programName, path.empty() ? "no such target" : path.c_str());
        return false;
    }
    // The service gets this process's environment unchanged, unlike the measured programs.
    std::vector<std::string> environment;
    for (char **entry = environ; *entry; ++entry)
        environment.emplace_back(*entry);
    // Port 0 lets the service pick a free port, which it prints.
    std::vector<std::string> all{"--port", "0"};
    all.insert(all.end(), arguments.begin(), arguments.end());
    child = spawn(path, all, environment, Read::Stdout);
    if (!child)
        return false;
    std::string text;
    const Clock::time_point deadline = Clock::now() + std::chrono::seconds(timeoutSeconds);
    // Reads until the first newline, the end of its output or the deadline, polling every 100 ms.
    while (child->out >= 0 && Clock::now() < deadline && text.find('\n') == std::string::npos) {
        pollfd watched{child->out, POLLIN, 0};
        if (::poll(&watched, 1, 100) > 0)
            drain(child->out, text);
    }
    const std::string prefix = "Velmora local service on ";
    const std::size_t at = text.find(prefix);
    // A service that did not start stays running until the destructor ends it.
    if (at == std::string::npos) {
        std::fprintf(stderr, "%s: the local service did not start\n", programName);
        return false;
    }
    // The address is the rest of that line after the prefix, with the newline cut off.
    url = text.substr(at + prefix.size());
    url = url.substr(0, url.find('\n'));
    return true;
}

Service::~Service()
{
    if (child) {
        std::string ignored;
        // Its standard error is not piped, so finish only waits, up to 5 seconds, before SIGKILL.
        finish(*child, ignored, std::chrono::seconds(5));
    }
}

} // namespace bench

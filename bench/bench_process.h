#pragma once

// What the whole-process benchmarks share (plain C++ over POSIX, no Qt):
// starting a program with its output on a pipe, waiting for a marker line
// on it, ending it with SIGTERM and reading its resource use, fresh HOME and
// XDG folders for each run, and the local service with its sample business.

#include <sys/resource.h>
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace bench {

using Clock = std::chrono::steady_clock;

// The name before every message on standard error; each runner sets its own.
extern const char *programName;

// A started child; the one of its outputs that is read comes through a pipe.
struct Child {
    pid_t pid = -1;
    int err = -1;
    int out = -1;
};

void closeFd(int &fd);

// The programs measured: standard error read, standard output dropped. The
// local service: standard output read, standard error left as this one's.
enum class Read { Stderr, Stdout };

std::optional<Child> spawn(const std::string &path, const std::vector<std::string> &arguments,
                           const std::vector<std::string> &environment, Read read);

// Appends what is ready on fd (non-blocking) to text; closes fd at its end.
void drain(int &fd, std::string &text);

// Waits for the line `marker` (or the child's end, or the deadline) while
// reading fd into text; the time at which it came, if it came. A marker
// already in text counts at once.
std::optional<Clock::time_point> awaitMarker(int &fd, std::string &text, const char *marker,
                                             Clock::time_point deadline);

// Ends the child with SIGTERM (SIGKILL if it is still there after the
// grace), reading its output meanwhile so that it never blocks on a full
// pipe; its status and resource use.
std::pair<int, rusage> finish(Child &child, std::string &text, std::chrono::seconds grace);

// "exit 0", "signal 11 (Segmentation fault)".
std::string describe(int status);
// Prints a child's standard error after a failed run.
void showOutput(const std::string &text);

// Fresh HOME and XDG folders for one run (the runtime folder 0700, as Qt
// wants it); removed after the run.
struct PrivateHome {
    std::filesystem::path root;

    PrivateHome();
    ~PrivateHome();
    PrivateHome(const PrivateHome &) = delete;
    PrivateHome &operator=(const PrivateHome &) = delete;
};

// This process's environment with the run's own HOME and XDG folders, the
// Qt platform, the site's address and `extra` (name, value) set; the display
// stays reachable from the private folders.
std::vector<std::string> environmentFor(const PrivateHome &home, const std::string &platform, const std::string &site,
                                        const std::vector<std::pair<std::string, std::string>> &extra);

// The options both runners take, with their defaults.
struct RunOptions {
    int runs = 15;
    std::string platform = "offscreen";
    int timeoutSeconds = 30;
    bool verbose = false;
    std::string launcher;
    std::string bare;
    std::string servicePath;
};

// Reads the option at argv[i] into `options` when it is one of RunOptions'
// (--runs N, --timeout SECONDS, --platform NAME, --verbose, --launcher PATH,
// --bare PATH, --service-program PATH), moving i past its value: true then,
// with `error` set for a bad value; false for any other argument.
bool readOption(int argc, char **argv, int &i, RunOptions &options, std::string &error);

// The lines of the usage text that describe RunOptions.
extern const char *const optionHelp;

double median(std::vector<double> values);
double minimum(const std::vector<double> &values);

// The local service with its sample business on a port it picks; its base
// address comes on its first line of standard output.
struct Service {
    std::optional<Child> child;
    std::string url;

    // Starts the program at `path` with `arguments` after "--port 0".
    bool start(const std::string &path, const std::vector<std::string> &arguments, int timeoutSeconds);
    ~Service();
};

} // namespace bench

// The launcher's Qt-free Windows code against a real implementation of the
// Win32 and COM APIs (Wine on Linux, scripts/check-windows; Windows itself
// just as well). One program: run without arguments it runs every case; the
// cases start further copies of it with "--role ..." where a second process
// is what is being tested (the single-instance mutex, the command line, the
// toast activator).

#include "platform/windows/command_line.h"
#include "platform/windows/consent_answers.h"
#include "platform/windows/consent_verifier.h"
#include "platform/windows/debug_console.h"
#include "platform/windows/execution_state.h"
#include "platform/windows/run_value.h"
#include "platform/windows/single_instance_mutex.h"
#include "platform/windows/startup_approval.h"
#include "platform/windows/title_bar_theme.h"
#include "platform/windows/toast_activation.h"
#include "platform/windows/toast_activator.h"
#include "platform/windows/toast_notifier.h"
#include "platform/windows/toast_registration.h"
#include "platform/windows/toast_xml.h"
#include "platform/windows/win32.h"

#include <objbase.h>
#include <propidl.h>
#include <propsys.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// The function is written in C, so it is declared with C linkage for the name to match. runAll,
// serveActivator and awaitActivation each call it right after CoInitializeEx and before any click,
// so that calls on INotificationActivationCallback can cross from one process to another.
extern "C" HRESULT RegisterActivationCallbackProxy(void);

using namespace velmora::windows;

namespace {

// ---- the runner ------------------------------------------------------------

struct Failures {
    // The messages of the case being run, in the order its checks failed. runAll counts the case
    // as passed only when this is empty.
    std::vector<std::string> lines;
    void add(const std::string &what) { lines.push_back(what); }
};

// Set by runAll to the Failures of the running case and reset to null after it. CHECK and CHECK_EQ
// write through it, so they may run only inside a case. The child roles use neither macro.
Failures *current = nullptr;

// A failed check records "file:line: condition" and goes on, so every later check of the case
// still runs. The do-while(0) makes the macro one statement, which the unbraced if/else in
// startMenuShortcut relies on.
#define CHECK(condition)                                                                                               \
    do {                                                                                                               \
        if (!(condition))                                                                                              \
            current->add(std::string(__FILE__ ":") + std::to_string(__LINE__) + ": " #condition);                      \
    } while (0)

// Each argument is evaluated once and bound to a const reference, then printed through the show
// overload of its type. For example, a child still running gives "second.wait(kChildTime) ==
// std::optional<DWORD>(11) (nothing vs 11)".
#define CHECK_EQ(actual, expected)                                                                                     \
    do {                                                                                                               \
        const auto &a_ = (actual);                                                                                     \
        const auto &e_ = (expected);                                                                                   \
        if (!(a_ == e_))                                                                                               \
            current->add(std::string(__FILE__ ":") + std::to_string(__LINE__) + ": " #actual " == " #expected " (" + \
                         show(a_) + " vs " + show(e_) + ")");                                                          \
    } while (0)

// The quotes keep an empty text visible in a failure message as "".
std::string show(const std::string &text) { return "\"" + text + "\""; }
// Wide texts are shown as UTF-8, the encoding printf writes here.
std::string show(const std::wstring &text) { return "\"" + Utf8FromWide(text.c_str()) + "\""; }
// Used for HRESULTs and registry results, both of type long. The cast to unsigned prints a failure
// code as its bit pattern instead of a negative number, and S_FALSE prints as 0x00000001.
std::string show(long value)
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "0x%08lx", static_cast<unsigned long>(value));
    return buffer;
}
std::string show(int value) { return std::to_string(value); }
std::string show(unsigned long value) { return std::to_string(value); }
std::string show(bool value) { return value ? "true" : "false"; }
// The value is printed as a number rather than as a character, since std::to_string takes it as an
// int.
std::string show(unsigned char value) { return std::to_string(value); }
// Declared ahead of the optional overload. The call show(*value) there depends on T, and at
// instantiation only std would be searched, not this namespace. Without this line, showing an
// optional<vector<unsigned char>> in startupApproval would not compile.
template <typename T>
std::string show(const std::vector<T> &values);
template <typename T>
std::string show(const std::optional<T> &value)
{
    // An empty optional prints as "nothing".
    return value ? show(*value) : std::string("nothing");
}
template <typename T>
std::string show(const std::vector<T> &values)
{
    // A vector prints as [a, b] with each element in its own form, for example ["--role",
    // "print-args"].
    std::string text = "[";
    for (std::size_t i = 0; i < values.size(); ++i)
        text += (i ? ", " : "") + show(values[i]);
    return text + "]";
}

// What a case learnt about Wine that is no failure: printed beside its name.
std::vector<std::string> remarks;

// ---- helpers ---------------------------------------------------------------

std::wstring ownPath()
{
    // The buffer holds 32768 wide characters, the longest extended path Windows allows.
    // GetModuleFileNameW returns the length without the terminator, so the string ends exactly at
    // the path.
    std::vector<wchar_t> path(32768, L'\0');
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    return std::wstring(path.data(), length);
}

std::wstring tempFile(const wchar_t *name)
{
    wchar_t folder[MAX_PATH + 1] = {};
    GetTempPathW(MAX_PATH, folder);
    // GetTempPathW ends the folder with a backslash. The process id at the end keeps two runs
    // apart, for example "velmora-args-1234".
    return std::wstring(folder) + name + std::to_wstring(GetCurrentProcessId());
}

// A file that is missing or cannot be opened reads as an empty string. A case that deleted its
// output file first then sees "no output" and not an old one.
std::string readFile(const std::wstring &path)
{
    std::string bytes;
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return bytes;
    char buffer[4096];
    DWORD read = 0;
    // Reads until ReadFile reports zero bytes, which marks the end of the file.
    while (ReadFile(file, buffer, sizeof buffer, &read, nullptr) && read > 0)
        bytes.append(buffer, read);
    CloseHandle(file);
    return bytes;
}

void writeFile(const std::wstring &path, const std::string &bytes)
{
    // CREATE_ALWAYS truncates any earlier file. A failure to open or write is silent, and the
    // reader then finds the file missing or empty.
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return;
    DWORD written = 0;
    WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(file);
}

// A separator at the very end adds no empty part, but two separators in a row do. For example,
// "a\x1f\x1fb\x1f" gives ["a", "", "b"], and an empty text gives []. The children end each item
// with \x1f, and commandLine expects the empty argument to come back this way.
std::vector<std::string> split(const std::string &text, char separator)
{
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find(separator, start);
        parts.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return parts;
}

// A named event of this run, made by the parent and opened by a child.
std::wstring eventName(const wchar_t *what) { return L"VelmoraTest." + std::wstring(what); }

// A child process of this program; the handle closes with the object.
class Child {
public:
    // The program's own path is quoted so that blanks in it stay one argument. The wide string is
    // a non-const local because CreateProcessW may write into the command line buffer. If the
    // start fails, _process stays null and started() is false.
    explicit Child(const std::wstring &arguments)
    {
        std::wstring line = L"\"" + ownPath() + L"\" " + arguments;
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION info{};
        if (CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info)) {
            // Only the process handle is kept; the thread handle is not needed.
            CloseHandle(info.hThread);
            _process = info.hProcess;
        }
    }
    ~Child()
    {
        if (_process) {
            // A child still running when its case ends is ended with code 99. It must not go on
            // holding the mutex or an activator registration into the next case.
            if (WaitForSingleObject(_process, 0) == WAIT_TIMEOUT)
                TerminateProcess(_process, 99);
            CloseHandle(_process);
        }
    }
    Child(const Child &) = delete;
    Child &operator=(const Child &) = delete;

    bool started() const { return _process != nullptr; }
    // The exit code, or nothing when it did not end within the time.
    std::optional<DWORD> wait(DWORD ms)
    {
        // Gives nothing when there is no process, when the wait times out, or when the wait fails.
        if (!_process || WaitForSingleObject(_process, ms) != WAIT_OBJECT_0)
            return std::nullopt;
        DWORD code = 0;
        GetExitCodeProcess(_process, &code);
        return code;
    }

private:
    HANDLE _process = nullptr;
};

// Generous: the machine may be busy, and Wine starts each process anew.
constexpr DWORD kChildTime = 60000;

class Event {
public:
    // The event is manual-reset and starts unset. Parent and child open the same kernel object by
    // its name, whichever of them comes first. Once set it stays set, so a side that starts
    // waiting late still sees it.
    explicit Event(const wchar_t *what) : _handle(CreateEventW(nullptr, TRUE, FALSE, eventName(what).c_str())) {}
    ~Event()
    {
        if (_handle)
            CloseHandle(_handle);
    }
    Event(const Event &) = delete;
    Event &operator=(const Event &) = delete;
    // A handle that failed to be made never reports the event.
    bool wait(DWORD ms) const { return _handle && WaitForSingleObject(_handle, ms) == WAIT_OBJECT_0; }
    void set() const { SetEvent(_handle); }

private:
    HANDLE _handle;
};

// The class id the test registers its activators under: not the app's, so
// that a real copy's registration cannot answer, and never a local server
// entry, so that COM never starts a program for it.
const ClassId kTestActivator = *ParseClassId(L"6b1f3c2e-8a4d-4e71-9f20-3d5c7b9e1a44");
// The class id of the local server entry case, apart from the one above.
const ClassId kTestServer = *ParseClassId(L"{A3E0C6B2-5F19-4D8E-B7A1-0C2D4E6F8091}");

// One click as Windows reports it: the activator made through COM in its
// process, and its callback called with the launch arguments.
HRESULT click(const std::wstring &launch)
{
    // CLSCTX_LOCAL_SERVER makes COM look for the class in another process, the child that
    // registered kTestActivator. The call then crosses processes through the proxy from
    // RegisterActivationCallbackProxy.
    INotificationActivationCallback *callback = nullptr;
    HRESULT hr = CoCreateInstance(ComClassId(kTestActivator), nullptr, CLSCTX_LOCAL_SERVER, kIidActivationCallback,
                                  reinterpret_cast<void **>(&callback));
    if (FAILED(hr))
        return hr;
    // The data array is null with a count of 0, so only the launch text is handed over.
    hr = callback->Activate(L"Orvanest.Velmora", launch.c_str(), nullptr, 0);
    callback->Release();
    return hr;
}

// ---- the roles of the child processes ---------------------------------------

int holdMutex()
{
    // The exit code tells the parent whether this copy was the first: 10 if it was, 11 if not. The
    // copy keeps running, and with it the mutex, until the parent sets MutexRelease or kChildTime
    // runs out.
    const bool first = EnsureSingleInstance();
    Event ready(L"MutexHeld");
    Event release(L"MutexRelease");
    ready.set();
    release.wait(kChildTime);
    return first ? 10 : 11;
}

int probeMutex() { return EnsureSingleInstance() ? 10 : 11; }

int printArguments()
{
    wchar_t path[MAX_PATH + 1] = {};
    // Returns 2 when the parent set no output file. The child inherits the variable because Child
    // passes a null environment to CreateProcessW.
    if (!GetEnvironmentVariableW(L"VELMORA_ARGS_FILE", path, MAX_PATH))
        return 2;
    std::string text;
    for (const std::string &argument : CommandLineArgumentsUtf8())
        text += argument + '\x1f';
    writeFile(path, text);
    return 0;
}

// Registers the test's activator (for one click with `once`), tells the
// parent, writes every launch it got, each ended by \x1f, once told to stop.
int serveActivator(bool once, const std::wstring &out)
{
    // In a multithreaded apartment, COM delivers incoming calls on its own threads without a
    // message loop. The handler can therefore run on several threads at once, and the lock guards
    // got.
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    RegisterActivationCallbackProxy();
    // The win32 thread model of mingw has no std::mutex.
    SRWLOCK lock = SRWLOCK_INIT;
    std::string got;
    // Stays 3 when Register fails. The parent then never sees ActivatorReady and its wait fails.
    int result = 3;
    {
        ToastActivator activator(kTestActivator, [&](const std::wstring &launch) {
            AcquireSRWLockExclusive(&lock);
            got += Utf8FromWide(launch.c_str()) + '\x1f';
            ReleaseSRWLockExclusive(&lock);
        });
        if (SUCCEEDED(activator.Register(once))) {
            // Each temporary Event closes its handle right away. The parent holds its own handle,
            // so the object lives on and, being manual-reset, stays set.
            Event(L"ActivatorReady").set();
            Event(L"ActivatorStop").wait(kChildTime);
            result = 0;
        }
    }
    // The activator is gone, and with it every call of its handler.
    writeFile(out, got);
    return result;
}

// The copy that Windows starts for a click while another runs.
int awaitActivation(const std::wstring &out)
{
    // Gives exit code 4 and an empty file when no click arrives within kChildTime. Otherwise the
    // file holds the launch text followed by \x1f.
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    RegisterActivationCallbackProxy();
    const std::optional<std::wstring> launch = AwaitToastActivation(kTestActivator, kChildTime);
    writeFile(out, launch ? Utf8FromWide(launch->c_str()) + '\x1f' : std::string());
    return launch ? 0 : 4;
}

// ---- the cases -------------------------------------------------------------

void runValue()
{
    const std::wstring name = L"VelmoraWindowsTest";
    const std::wstring command = L"\"C:\\Program Files\\Velmora\\Velmora.exe\" --hidden";
    // Clears what an earlier run may have left, so that the first read finds nothing.
    RemoveRunValue(name);

    // A missing value reads as readable but with no command.
    RunValue none = ReadRunValue(name);
    CHECK(none.readable);
    CHECK(!none.command);

    CHECK(WriteRunValue(name, command));
    RunValue written = ReadRunValue(name);
    CHECK(written.readable);
    CHECK_EQ(written.command, std::optional<std::wstring>(command));

    // Another program's value of another type under the same name.
    const DWORD number = 1;
    // The DWORD is written straight into the same Run key. The expectation is that a value of
    // another type still counts as present but reads as an empty command.
    CHECK_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, kRunKey, name.c_str(), REG_DWORD, &number, sizeof number),
             static_cast<long>(ERROR_SUCCESS));
    RunValue other = ReadRunValue(name);
    CHECK(other.readable);
    CHECK_EQ(other.command, std::optional<std::wstring>(std::wstring()));

    CHECK(RemoveRunValue(name));
    CHECK(!ReadRunValue(name).command);
    // Removal is idempotent: removing a value that is already gone still counts as success.
    CHECK(RemoveRunValue(name)); // nothing left to remove is no failure
}

void startupApproval()
{
    const std::wstring name = L"VelmoraWindowsTest";
    RemoveStartupApproval(name);
    // A missing entry leaves data empty, and the check expects that to count as approved.
    StartupApproval none = ReadStartupApproval(name);
    CHECK(none.readable);
    CHECK(!none.data);
    CHECK(IsStartupApproved(none.data));

    // As Windows writes it: a flag (02 allowed, 03 disabled) and a FILETIME.
    struct Row {
        unsigned char flag;
        bool approved;
    };
    // Each row pairs a flag byte with the expected answer. The even flags 0x02 and 0x06 are
    // expected allowed, the odd 0x03 and 0x07 disabled.
    for (const Row row : {Row{0x03, false}, Row{0x02, true}, Row{0x07, false}, Row{0x06, true}}) {
        // Twelve bytes in all: the flag, three zero bytes, then the eight bytes of the FILETIME.
        // The same bytes must read back unchanged.
        std::vector<unsigned char> bytes = {row.flag, 0, 0, 0, 0x10, 0x32, 0x54, 0x76, 0x98, 0xba, 0xd9, 0x01};
        CHECK_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, kStartupApprovedRunKey, name.c_str(), REG_BINARY, bytes.data(),
                                 static_cast<DWORD>(bytes.size())),
                 static_cast<long>(ERROR_SUCCESS));
        StartupApproval read = ReadStartupApproval(name);
        CHECK(read.readable);
        CHECK_EQ(read.data, std::optional<std::vector<unsigned char>>(bytes));
        CHECK_EQ(IsStartupApproved(read.data), row.approved);
    }

    // An entry of another type reads as empty, which counts as allowed.
    const wchar_t text[] = L"03";
    // sizeof text counts the terminator, so three wide characters, six bytes, are written.
    RegSetKeyValueW(HKEY_CURRENT_USER, kStartupApprovedRunKey, name.c_str(), REG_SZ, text, sizeof text);
    StartupApproval other = ReadStartupApproval(name);
    CHECK(other.readable);
    CHECK_EQ(other.data, std::optional<std::vector<unsigned char>>(std::vector<unsigned char>()));
    CHECK(IsStartupApproved(other.data));

    CHECK(RemoveStartupApproval(name));
    CHECK(!ReadStartupApproval(name).data);
}

void singleInstance()
{
    {
        // The events are made before the child starts, so the child finds them by name.
        Event held(L"MutexHeld");
        Event release(L"MutexRelease");
        Child first(L"--role hold-mutex");
        CHECK(first.started());
        // The probe must start only once the first copy reports that it holds the mutex. Otherwise
        // the probe could itself come first and exit with 10.
        CHECK(held.wait(kChildTime));
        // While the first copy runs, a second one is not first.
        Child second(L"--role probe-mutex");
        CHECK_EQ(second.wait(kChildTime), std::optional<DWORD>(11));
        release.set();
        // The block ends here, so both children and both events are closed before later starts.
        CHECK_EQ(first.wait(kChildTime), std::optional<DWORD>(10));
    }
    // The first copy has ended, and with it its mutex: a new copy is first.
    Child later(L"--role probe-mutex");
    CHECK_EQ(later.wait(kChildTime), std::optional<DWORD>(10));
}

void commandLine()
{
    struct Row {
        std::wstring line;
        std::vector<std::string> arguments;
    };
    // The rows follow the Windows rule for backslashes and quotes. Backslashes are plain unless a
    // quote follows them; 2n of them before a quote give n backslashes and the quote opens or
    // closes; 2n+1 give n backslashes and a literal quote. For example, a\\\\"b c" gives a\\b c.
    const std::vector<Row> rows = {
        {L"plain words", {"plain", "words"}},
        {L"\"a b c\" d e", {"a b c", "d", "e"}},
        {L"\"ab\\\"c\" \"\\\\\" d", {"ab\"c", "\\", "d"}},
        {L"a\\\\\\b d\"e f\"g h", {"a\\\\\\b", "de fg", "h"}},
        {L"a\\\\\\\"b c d", {"a\\\"b", "c", "d"}},
        {L"a\\\\\\\\\"b c\" d e", {"a\\\\b c", "d", "e"}},
        {L"\"\" empty", {"", "empty"}},
        {L"\u00fcn\u00ef \"\u540d \u5b57\" \U0001F600", {"\xc3\xbcn\xc3\xaf", "\xe5\x90\x8d \xe5\xad\x97",
                                                         "\xf0\x9f\x98\x80"}},
    };
    const std::wstring file = tempFile(L"velmora-args-");
    // Set in the parent so that every print-args child inherits it.
    SetEnvironmentVariableW(L"VELMORA_ARGS_FILE", file.c_str());
    for (const Row &row : rows) {
        // Deleted before each row, so a child that writes nothing yields an empty list instead of
        // the last row's arguments.
        DeleteFileW(file.c_str());
        Child child(L"--role print-args " + row.line);
        CHECK_EQ(child.wait(kChildTime), std::optional<DWORD>(0));
        std::vector<std::string> got = split(readFile(file), '\x1f');
        // The expected list begins with the role words and holds no program path.
        std::vector<std::string> expected = {"--role", "print-args"};
        expected.insert(expected.end(), row.arguments.begin(), row.arguments.end());
        CHECK_EQ(got, expected);
    }
    DeleteFileW(file.c_str());
    SetEnvironmentVariableW(L"VELMORA_ARGS_FILE", nullptr);
}

void toastActivator()
{
    const std::wstring out = tempFile(L"velmora-clicks-");
    // Launch arguments as the alerts write them, and one that tests that
    // COM hands a text over whole (blanks, quotes, non-ASCII).
    const std::vector<std::wstring> launches = {L"pnote", L"n", L"p a \"b\" \u00fc \u540d \\"};
    {
        DeleteFileW(out.c_str());
        Event ready(L"ActivatorReady");
        Event stop(L"ActivatorStop");
        // The output path is quoted because the temp folder may contain blanks.
        Child server(L"--role activator many \"" + out + L"\"");
        CHECK(ready.wait(kChildTime));
        for (const std::wstring &launch : launches)
            CHECK_EQ(click(launch), static_cast<long>(S_OK));
        stop.set();
        CHECK_EQ(server.wait(kChildTime), std::optional<DWORD>(0));
        std::vector<std::string> expected;
        for (const std::wstring &launch : launches)
            expected.push_back(Utf8FromWide(launch.c_str()));
        CHECK_EQ(split(readFile(out), '\x1f'), expected);
    }
    {
        // Registered for one click: the second finds no class.
        DeleteFileW(out.c_str());
        Event ready(L"ActivatorReady");
        Event stop(L"ActivatorStop");
        Child server(L"--role activator once \"" + out + L"\"");
        CHECK(ready.wait(kChildTime));
        CHECK_EQ(click(L"pfirst"), static_cast<long>(S_OK));
        // The class was registered for one use, so the second click must fail to find it.
        CHECK(FAILED(click(L"psecond")));
        stop.set();
        CHECK_EQ(server.wait(kChildTime), std::optional<DWORD>(0));
        CHECK_EQ(split(readFile(out), '\x1f'), std::vector<std::string>{"pfirst"});
    }
    {
        // The copy that Windows starts for a click: it waits for the click
        // and ends with its launch arguments. Its class is up only once the
        // copy has got that far, so the click is tried until it lands.
        DeleteFileW(out.c_str());
        Child copy(L"--role await-click \"" + out + L"\"");
        HRESULT hr = E_FAIL;
        // The copy is polled every 100 ms, up to kChildTime in all, until a click succeeds. Its
        // class only exists once the copy has started waiting.
        for (DWORD waited = 0; FAILED(hr) && waited < kChildTime; waited += 100) {
            hr = click(L"pinbox");
            if (FAILED(hr))
                Sleep(100);
        }
        CHECK_EQ(hr, static_cast<long>(S_OK));
        CHECK_EQ(copy.wait(kChildTime), std::optional<DWORD>(0));
        CHECK_EQ(split(readFile(out), '\x1f'), std::vector<std::string>{"pinbox"});
    }
    DeleteFileW(out.c_str());
}

std::optional<std::wstring> readText(HKEY root, const std::wstring &key, const wchar_t *value)
{
    DWORD bytes = 0;
    // The first call only asks for the size in bytes, terminator included. RRF_RT_REG_SZ makes a
    // value of any other type read as nothing.
    if (RegGetValueW(root, key.c_str(), value, RRF_RT_REG_SZ, nullptr, nullptr, &bytes) != ERROR_SUCCESS)
        return std::nullopt;
    std::wstring text(bytes / sizeof(wchar_t), L'\0');
    if (RegGetValueW(root, key.c_str(), value, RRF_RT_REG_SZ, nullptr, text.data(), &bytes) != ERROR_SUCCESS)
        return std::nullopt;
    // The second call reports the bytes it wrote. Trailing nulls are then stripped, so the text
    // compares equal to one without them.
    text.resize(bytes / sizeof(wchar_t));
    while (!text.empty() && text.back() == L'\0')
        text.pop_back();
    return text;
}

void toastServerEntry()
{
    const std::wstring program = L"C:\\Program Files\\Velmora\\Velmora.exe";
    const std::wstring key = L"Software\\Classes\\CLSID\\" + ClassIdText(kTestServer);
    CHECK(RegisterToastServer(kTestServer, ToastServerCommand(program)));
    // The null value name reads the key's default value, the command COM runs for a local server:
    // the quoted program followed by -ToastActivated.
    CHECK_EQ(readText(HKEY_CURRENT_USER, key + L"\\LocalServer32", nullptr),
             std::optional<std::wstring>(L"\"" + program + L"\" -ToastActivated"));
    // The whole class key is removed again, so no local server entry outlives the case.
    RegDeleteTreeW(HKEY_CURRENT_USER, key.c_str());
}

// What the shortcut holds, read through the shell as another program would.
struct ShortcutRead {
    std::wstring target;
    std::optional<std::wstring> appId;
    std::optional<ClassId> activator;
};

// The two keys share one format id and differ only in their property id, 5 or 26. readShortcut
// reads the app user model id with the first and the activator class id with the second.
constexpr PROPERTYKEY kAppIdKey = {{0x9f4c2855, 0x9f79, 0x4b39, {0xa8, 0xd0, 0xe1, 0xd4, 0x2d, 0xe1, 0xd5, 0xf3}}, 5};
constexpr PROPERTYKEY kActivatorKey = {{0x9f4c2855, 0x9f79, 0x4b39, {0xa8, 0xd0, 0xe1, 0xd4, 0x2d, 0xe1, 0xd5, 0xf3}},
                                       26};

std::optional<ShortcutRead> readShortcut(const std::wstring &path)
{
    IShellLinkW *link = nullptr;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                reinterpret_cast<void **>(&link))))
        return std::nullopt;
    std::optional<ShortcutRead> read;
    IPersistFile *file = nullptr;
    IPropertyStore *store = nullptr;
    // read stays empty unless the link loads from path and gives a property store. Each property
    // is filled in only when it comes back with the expected variant type.
    if (SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void **>(&file))) &&
        SUCCEEDED(file->Load(path.c_str(), STGM_READ)) &&
        SUCCEEDED(link->QueryInterface(IID_IPropertyStore, reinterpret_cast<void **>(&store)))) {
        read.emplace();
        wchar_t target[MAX_PATH + 1] = {};
        // SLGP_RAWPATH gives the target as stored, without expanding environment strings.
        if (SUCCEEDED(link->GetPath(target, MAX_PATH, nullptr, SLGP_RAWPATH)))
            read->target = target;
        PROPVARIANT value;
        PropVariantInit(&value);
        if (SUCCEEDED(store->GetValue(kAppIdKey, &value)) && value.vt == VT_LPWSTR && value.pwszVal)
            read->appId = value.pwszVal;
        // Cleared after each GetValue so that the second read starts from an empty PROPVARIANT.
        PropVariantClear(&value);
        if (SUCCEEDED(store->GetValue(kActivatorKey, &value)) && value.vt == VT_CLSID && value.puuid)
            read->activator = ClassIdOf(*value.puuid);
        PropVariantClear(&value);
    }
    if (store)
        store->Release();
    if (file)
        file->Release();
    link->Release();
    return read;
}

void startMenuShortcut()
{
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    PWSTR folder = nullptr;
    CHECK(SUCCEEDED(SHGetKnownFolderPath(FOLDERID_Programs, 0, nullptr, &folder)));
    if (!folder)
        return;
    const std::wstring name = L"VelmoraWindowsTest";
    const std::wstring path = std::wstring(folder) + L"\\" + name + L".lnk";
    CoTaskMemFree(folder);
    DeleteFileW(path.c_str());

    ShortcutValues wanted;
    wanted.target = L"C:\\Program Files\\Velmora\\Velmora.exe";
    wanted.appUserModelId = L"Orvanest.Velmora";
    wanted.toastActivator = kTestActivator;

    // S_OK is expected when the shortcut is written; later, S_FALSE when it is already right and
    // left alone.
    CHECK_EQ(EnsureStartMenuShortcut(name, wanted), static_cast<long>(S_OK));
    const std::optional<ShortcutRead> read = readShortcut(path);
    CHECK(read.has_value());
    if (read) {
        CHECK_EQ(read->target, wanted.target);
        const bool keepsId = read->appId.has_value();
        const bool keepsActivator = read->activator.has_value();
        // Where the shell keeps a property, it must match. Where it does not, a remark is printed
        // and the case still passes.
        if (keepsId)
            CHECK_EQ(*read->appId, wanted.appUserModelId);
        else
            remarks.push_back("Wine's shortcuts keep no System.AppUserModel.ID");
        if (keepsActivator)
            CHECK(*read->activator == kTestActivator);
        else
            remarks.push_back("Wine's shortcuts keep no System.AppUserModel.ToastActivatorCLSID");
        // Read back as the launcher reads it: right already, so left alone
        // (only where the shortcut keeps both properties).
        if (keepsId && keepsActivator)
            CHECK_EQ(EnsureStartMenuShortcut(name, wanted), static_cast<long>(S_FALSE));
    }
    // Another target is written anew.
    ShortcutValues moved = wanted;
    moved.target = L"D:\\Apps\\Velmora\\Velmora.exe";
    CHECK_EQ(EnsureStartMenuShortcut(name, moved), static_cast<long>(S_OK));
    const std::optional<ShortcutRead> again = readShortcut(path);
    // A changed target alone must make EnsureStartMenuShortcut write the shortcut again.
    CHECK(again && again->target == moved.target);
    DeleteFileW(path.c_str());
    CoUninitialize();
}

// Waits for exactly one answer of the verifier; a second one fails the case.
ConsentAnswer oneAnswer(const std::function<void(ConsentVerifier::AnswerHandler)> &ask)
{
    struct Caught {
        std::atomic<int> count{0};
        ConsentAnswer answer;
        HANDLE done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    };
    // Shared so that the handler keeps the counter alive even if it is called after oneAnswer has
    // returned.
    auto caught = std::make_shared<Caught>();
    ask([caught](ConsentAnswer answer) {
        // Only the first call stores its answer and sets the event. Any later call only raises the
        // count, which the check after the pause catches.
        if (caught->count++ == 0) {
            caught->answer = answer;
            SetEvent(caught->done);
        }
    });
    CHECK(WaitForSingleObject(caught->done, kChildTime) == WAIT_OBJECT_0);
    Sleep(200); // a second answer would come right after the first
    CHECK_EQ(caught->count.load(), 1);
    CloseHandle(caught->done);
    return caught->answer;
}

void consentVerifier()
{
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    {
        ConsentVerifier verifier;
        const ConsentAnswer availability =
            oneAnswer([&](ConsentVerifier::AnswerHandler done) { verifier.CheckAvailability(std::move(done)); });
        // The case expects the consent check not to be available here and a request with no window
        // not to be verified. A failed availability answer is printed as a remark.
        const std::optional<bool> available = IsConsentAvailable(availability);
        if (!availability.ok)
            remarks.push_back("Wine has no user consent verifier: the lock is not offered");
        CHECK(available != std::optional<bool>(true));
        const ConsentAnswer result = oneAnswer([&](ConsentVerifier::AnswerHandler done) {
            verifier.RequestVerification(nullptr, L"Velmora", std::move(done));
        });
        CHECK(!IsConsentVerified(result));
    }
    CoUninitialize();
}

void toastNotifier()
{
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    {
        ToastNotifier notifier(L"Orvanest.VelmoraTest", [](const std::wstring &) {});
        // The empty second argument and kTestActivator are passed to Init. Its result decides
        // which branch runs, but the registry entry is checked in both.
        const long init = notifier.Init(L"Velmora", L"", kTestActivator);
        // The app user model id's entry is written either way.
        const std::wstring key = L"Software\\Classes\\AppUserModelId\\Orvanest.VelmoraTest";
        CHECK_EQ(readText(HKEY_CURRENT_USER, key, L"DisplayName"), std::optional<std::wstring>(L"Velmora"));
        // CustomActivator must hold kTestActivator in ClassIdText form, the id clicks will be sent
        // to.
        CHECK_EQ(readText(HKEY_CURRENT_USER, key, L"CustomActivator"),
                 std::optional<std::wstring>(ClassIdText(kTestActivator)));
        RegDeleteTreeW(HKEY_CURRENT_USER, key.c_str());
        if (FAILED(init)) {
            remarks.push_back("Wine has no toast notification manager: notifications are not supported");
            // Not supported: the calls after a failed start fail too.
            CHECK(FAILED(notifier.Show(BuildToastXml(L"Velmora", L"TSh 5,000", L"pnote"))));
            CHECK(FAILED(notifier.ClearAll()));
        } else {
            // When the manager is there, only the calls themselves are exercised; their results
            // are not checked.
            notifier.Show(BuildToastXml(L"Velmora", L"TSh 5,000", L"pnote"));
            notifier.ClearAll();
        }
    }
    CoUninitialize();
}

void debugConsole()
{
    // Standard output is the script's pipe: it must be left where it leads.
    AttachConsoleForDebugOutput();
    // After the console is attached, standard output must still be a valid handle. The flush
    // pushes anything buffered through it before the next case prints.
    CHECK(GetStdHandle(STD_OUTPUT_HANDLE) != INVALID_HANDLE_VALUE);
    std::fflush(stdout);
}

LRESULT CALLBACK plainWindow(HWND window, UINT message, WPARAM w, LPARAM l)
{
    // Every message gets the default handling, enough for a window that only needs a title bar.
    return DefWindowProcW(window, message, w, l);
}

void titleBarTheme()
{
    const std::wstring key = L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize";
    RegDeleteKeyValueW(HKEY_CURRENT_USER, key.c_str(), L"AppsUseLightTheme");
    // A missing value reads as nothing.
    CHECK(!AppsUseLightTheme());
    for (const DWORD value : {DWORD(0), DWORD(1), DWORD(2)}) {
        RegSetKeyValueW(HKEY_CURRENT_USER, key.c_str(), L"AppsUseLightTheme", REG_DWORD, &value, sizeof value);
        // Any non-zero DWORD reads as light: 0 gives false, while 1 and 2 give true.
        CHECK_EQ(AppsUseLightTheme(), std::optional<bool>(value != 0));
    }
    const wchar_t text[] = L"1";
    RegSetKeyValueW(HKEY_CURRENT_USER, key.c_str(), L"AppsUseLightTheme", REG_SZ, text, sizeof text);
    // A REG_SZ "1" reads as nothing, not as true.
    CHECK(!AppsUseLightTheme()); // another type cannot be read

    // The title bar of a real window, dark and light; and no window at all.
    WNDCLASSW kind{};
    kind.lpfnWndProc = plainWindow;
    kind.hInstance = GetModuleHandleW(nullptr);
    kind.lpszClassName = L"VelmoraWindowsTest";
    RegisterClassW(&kind);
    HWND window = CreateWindowExW(0, kind.lpszClassName, L"Velmora", WS_OVERLAPPEDWINDOW, 0, 0, 400, 300, nullptr,
                                  nullptr, kind.hInstance, nullptr);
    // If no window could be made, window is null and every UpdateTheme call gets null. The remark
    // records this.
    if (!window)
        remarks.push_back("no window could be made here: the title bar was themed without one only");
    for (const DWORD value : {DWORD(0), DWORD(1)}) {
        RegSetKeyValueW(HKEY_CURRENT_USER, key.c_str(), L"AppsUseLightTheme", REG_DWORD, &value, sizeof value);
        // The theme is applied after each change of the value, first dark and then light.
        UpdateTheme(window);
    }
    // A null window must be accepted as well.
    UpdateTheme(nullptr);
    if (window)
        DestroyWindow(window);
    RegDeleteKeyValueW(HKEY_CURRENT_USER, key.c_str(), L"AppsUseLightTheme");
}

void wakeLock()
{
    // Both turning the display request on and turning it off must report success.
    CHECK(SetDisplayRequired(true));
    CHECK(SetDisplayRequired(false));
}

struct Case {
    const char *name;
    void (*run)();
};

// The cases run and print in this order, each with its own Failures and remarks.
const Case kCases[] = {
    {"run value", runValue},
    {"startup approval", startupApproval},
    {"single instance", singleInstance},
    {"command line", commandLine},
    {"toast activator", toastActivator},
    {"toast server entry", toastServerEntry},
    {"start menu shortcut", startMenuShortcut},
    {"consent verifier", consentVerifier},
    {"toast notifier", toastNotifier},
    {"debug console", debugConsole},
    {"title bar theme", titleBarTheme},
    {"wake lock", wakeLock},
};

int runAll()
{
    // The parent joins a multithreaded apartment and registers the proxy once for every case. The
    // shortcut, consent and notifier cases still call CoInitializeEx themselves.
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    RegisterActivationCallbackProxy();
    int passed = 0;
    int failed = 0;
    for (const Case &entry : kCases) {
        Failures failures;
        current = &failures;
        // Cleared before each case, so each remark is printed only under the case that made it.
        remarks.clear();
        entry.run();
        current = nullptr;
        if (failures.lines.empty()) {
            ++passed;
            std::printf("ok   %s\n", entry.name);
        } else {
            ++failed;
            std::printf("FAIL %s\n", entry.name);
            for (const std::string &line : failures.lines)
                std::printf("       %s\n", line.c_str());
        }
        for (const std::string &remark : remarks)
            std::printf("       (%s)\n", remark.c_str());
        std::fflush(stdout);
    }
    std::printf("%d passed, %d failed\n", passed, failed);
    std::fflush(stdout);
    CoUninitialize();
    // The exit code is 0 only when every case passed, and 1 otherwise.
    return failed == 0 ? 0 : 1;
}

} // namespace

int wmain(int argc, wchar_t **argv)
{
    // A role needs at least "--role <name>". The activator role needs two more words, once or many
    // and the output path; await-click needs one, the path. An unknown role or missing words exits
    // with 2.
    if (argc >= 3 && std::wstring(argv[1]) == L"--role") {
        const std::wstring role = argv[2];
        if (role == L"hold-mutex")
            return holdMutex();
        if (role == L"probe-mutex")
            return probeMutex();
        if (role == L"print-args")
            return printArguments();
        if (role == L"activator" && argc >= 5)
            return serveActivator(std::wstring(argv[3]) == L"once", argv[4]);
        if (role == L"await-click" && argc >= 4)
            return awaitActivation(argv[3]);
        return 2;
    }
    return runAll();
}

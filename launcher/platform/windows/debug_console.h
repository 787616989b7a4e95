#pragma once

// Plain C++ over the Win32 API; no Qt.

namespace velmora::windows {

// The console for debug output: the console of the process that started
// the program (a terminal); when there is none and a debugger watches, a
// console of its own (AttachDebugConsole). Standard output and error that
// lead nowhere are pointed at the console; streams the parent redirected
// (to a file, a pipe) are left alone.
void AttachConsoleForDebugOutput();

// Gives a program without a console one of its own and points standard
// output and error at it. A failed AllocConsole changes nothing.
void AttachDebugConsole();

} // namespace velmora::windows

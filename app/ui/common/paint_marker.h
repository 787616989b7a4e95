#pragma once

class QWidget;

namespace velmora {

// For the whole-process benchmarks in bench/: with the environment variable
// `variable` set to "1", writes `line` and a line end to standard error once,
// right after the first paint pass that draws `widget` or a widget inside it;
// otherwise does nothing.
void markPainted(QWidget *widget, const char *variable, const char *line);

} // namespace velmora

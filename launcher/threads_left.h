#pragma once

#include <QCoreApplication>
#include <QVariant>

namespace velmora::launcher {

// A thread that the program could not wait for at its end (a speech engine
// stuck inside a call) is noted on the application. The program then ends at
// once after its own clean-up, without destroying the application and the
// libraries' globals under a thread that still runs their code.
inline constexpr char kThreadLeftRunning[] = "velmoraThreadLeftRunning";

inline void markThreadLeftRunning()
{
    if (QCoreApplication *application = QCoreApplication::instance())
        application->setProperty(kThreadLeftRunning, true);
}

inline bool threadLeftRunning()
{
    const QCoreApplication *application = QCoreApplication::instance();
    return application && application->property(kThreadLeftRunning).toBool();
}

} // namespace velmora::launcher

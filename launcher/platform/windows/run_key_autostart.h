#pragma once

#include "platform/platform.h"

#include <string>

namespace velmora::platform_windows {

// Start at sign-in through the per-user Run value (kRunKey under
// HKEY_CURRENT_USER) named after the entry, whose text is the program path
// in double quotes followed by the arguments ("C:\...\Velmora.exe"
// --hidden). The entry counts as on when the value holds exactly that
// command (letter case aside: Windows paths ignore it) and the member has
// not disabled it in Windows' list of start-up apps; enable() clears that
// choice.
class RunKeyAutostart final : public platform::Autostart {
public:
    void setup(const QString &name, const QString &program, const QStringList &arguments) override;
    std::optional<bool> isEnabled() override;
    platform::Status enable() override;
    platform::Status disable() override;

    // The command written for the described program.
    std::wstring command() const;

private:
    QString _name;
    QString _program;
    QStringList _arguments;
};

} // namespace velmora::platform_windows

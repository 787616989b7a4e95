/*
 * Builds the Run value's command from the name, program and arguments given to setup(), and
 * compares it with what the registry holds. isEnabled() reports on only when the stored command
 * matches and the approval entry allows it. An unreadable key yields absent rather than off.
 * setup() must come first; until then every call reports absent or fails.
 */
#include "platform/windows/run_key_autostart.h"

#include "platform/windows/run_command.h"
#include "platform/windows/run_value.h"
#include "platform/windows/startup_approval.h"

#include <QDir>

#include <vector>

namespace velmora::platform_windows {

void RunKeyAutostart::setup(const QString &name, const QString &program, const QStringList &arguments)
{
    _name = name;
    // Native separators make the written command match what later reads compare against, for
    // example "C:/Apps/Velmora.exe" becomes "C:\Apps\Velmora.exe".
    _program = QDir::toNativeSeparators(program);
    _arguments = arguments;
}

std::wstring RunKeyAutostart::command() const
{
    std::vector<std::wstring> arguments;
    for (const QString &argument : _arguments)
        arguments.push_back(argument.toStdWString());
    return windows::RunCommand(_program.toStdWString(), arguments);
}

std::optional<bool> RunKeyAutostart::isEnabled()
{
    // No name means setup() has not run, so the state is unknown rather than off.
    if (_name.isEmpty())
        return std::nullopt;
    const windows::RunValue value = windows::ReadRunValue(_name.toStdWString());
    if (!value.readable)
        return std::nullopt;
    if (!value.command)
        return false;
    // A value written by another copy, for example from a different folder or with other
    // arguments, counts as off.
    if (QString::fromStdWString(*value.command).compare(QString::fromStdWString(command()), Qt::CaseInsensitive) != 0)
        return false;
    const windows::StartupApproval approval = windows::ReadStartupApproval(_name.toStdWString());
    // The approval is only consulted once the command matches, so an unreadable approval key with
    // a foreign command still yields false.
    if (!approval.readable)
        return std::nullopt;
    return windows::IsStartupApproved(approval.data);
}

platform::Status RunKeyAutostart::enable()
{
    if (_name.isEmpty() || _program.isEmpty())
        return platform::Status::failure(QStringLiteral("start at sign-in is not set up"));
    // The value is written before the approval is cleared; if clearing fails, the new Run value
    // stays written and the call still reports failure.
    if (!windows::WriteRunValue(_name.toStdWString(), command()))
        return platform::Status::failure(QStringLiteral("the Run value could not be written"));
    // A value that the member disabled in the list of start-up apps stays
    // disabled when written again; turning it on here overrides that choice.
    if (!windows::RemoveStartupApproval(_name.toStdWString()))
        return platform::Status::failure(QStringLiteral("the start-up approval could not be cleared"));
    return platform::Status::success();
}

platform::Status RunKeyAutostart::disable()
{
    if (_name.isEmpty())
        return platform::Status::failure(QStringLiteral("start at sign-in is not set up"));
    // The approval entry is left in place; removing the Run value alone stops the start.
    if (!windows::RemoveRunValue(_name.toStdWString()))
        return platform::Status::failure(QStringLiteral("the Run value could not be removed"));
    return platform::Status::success();
}

} // namespace velmora::platform_windows

#pragma once

#include "platform/platform.h"

namespace velmora::platform_linux {

// Start at sign-in through an XDG autostart entry: the file "velmora.desktop"
// in $XDG_CONFIG_HOME/autostart (~/.config/autostart when that is unset or
// not absolute), written atomically. The entry counts as on when the file is
// there, its Exec line starts exactly the program and arguments given to
// setup(), and neither Hidden=true nor X-GNOME-Autostart-enabled=false turns
// it off.
class XdgAutostart final : public platform::Autostart {
public:
    static constexpr const char *kFileName = "velmora.desktop";

    void setup(const QString &name, const QString &program, const QStringList &arguments) override;
    std::optional<bool> isEnabled() override;
    platform::Status enable() override;
    platform::Status disable() override;

    // The folder and file of the entry, from the environment at the time of the call.
    static QString autostartFolder();
    static QString entryPath();

    // The text of the entry for the described program.
    QByteArray entryText() const;

    // The Exec value (as it stands after "Exec=" in the file) that starts the
    // program with the arguments, per the freedesktop.org desktop entry format: an
    // argument holding a reserved character is put in double quotes with ",
    // `, $ and \ escaped by a backslash, a literal % is written %%, and then
    // the string-value escapes apply (\\ for a backslash, \n, \t, \r).
    static QString execValue(const QStringList &command);
    // The reverse: the program and its arguments; absent when the value is
    // malformed (an unterminated quote). Field codes (%f, %U, ...) are dropped.
    static std::optional<QStringList> parseExecValue(const QString &value);

    // The string-value escapes of the freedesktop.org desktop entry format.
    static QString escapeString(const QString &text);
    static QString unescapeString(const QString &text);

private:
    QString _name;
    QStringList _command; // the program, then its arguments
};

} // namespace velmora::platform_linux

/*
 * Writes, reads and removes the launcher's XDG autostart entry. setup() stores the name and
 * command; enable() renders them with entryText() and writes the file through QSaveFile,
 * isEnabled() reads the file back with readEntry() and compares its parsed Exec value to the
 * stored command, and disable() deletes the file. Exec values pass two layers: the argument
 * quoting of the Exec key (quoteArgument, parseExecValue) inside the general string escapes
 * (escapeString, unescapeString), applied in that order when writing and in reverse when reading.
 */
#include "platform/linux/xdg_autostart.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>
#include <utility>

namespace velmora::platform_linux {

using platform::Status;

namespace {

// Characters that make an Exec argument need quoting (the freedesktop.org
// desktop entry format, "The Exec key"); carriage return is treated like the other
// white space.
bool isReserved(QChar c)
{
    // Space, tab, CR and LF are also the separators parseExecValue splits words on.
    static const QString reserved = QStringLiteral(" \t\n\r\"'\\><~|&;$*?#()`");
    return reserved.contains(c);
}

QString quoteArgument(const QString &argument)
{
    QString text = argument;
    // Doubled before the quoting check since % itself is not reserved: "50%" becomes "50%%" and
    // stays unquoted.
    text.replace(QLatin1Char('%'), QStringLiteral("%%"));
    const bool quote = text.isEmpty() || std::any_of(text.cbegin(), text.cend(), isReserved);
    if (!quote)
        return text;
    // For example say "hi" becomes "say \"hi\"", and an empty argument becomes "" so that it keeps
    // its place.
    QString quoted = QStringLiteral("\"");
    for (const QChar c : text) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
            quoted += QLatin1Char('\\');
        quoted += c;
    }
    quoted += QLatin1Char('"');
    return quoted;
}

// Expands %% and drops the field codes of one argument. An argument that is a
// field code alone (%U) vanishes: nothing is handed to an autostart entry.
std::optional<QString> expandFieldCodes(const QString &argument)
{
    QString out;
    // An empty argument (from "") is kept as an empty word; "%U" gives none, "%%" gives "%", and
    // "a%fb" gives "ab".
    bool onlyCodes = !argument.isEmpty();
    for (qsizetype i = 0; i < argument.size(); ++i) {
        const QChar c = argument.at(i);
        // A % as the last character has no code after it and is kept as written.
        if (c == QLatin1Char('%') && i + 1 < argument.size()) {
            const QChar code = argument.at(++i);
            if (code == QLatin1Char('%')) {
                out += code;
                onlyCodes = false;
            }
            continue;
        }
        out += c;
        onlyCodes = false;
    }
    if (onlyCodes)
        return std::nullopt;
    return out;
}

struct Entry {
    bool found = false; // a [Desktop Entry] group was there
    QString exec;
    QString hidden;
    QString gnomeEnabled;
};

Entry readEntry(const QByteArray &bytes)
{
    Entry entry;
    bool inGroup = false;
    const QList<QByteArray> lines = bytes.split('\n');
    for (const QByteArray &raw : lines) {
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('['))) {
            // Any other group header ends the keys that count, so keys of an action group never
            // override the main ones.
            inGroup = line == QLatin1String("[Desktop Entry]");
            entry.found = entry.found || inGroup;
            continue;
        }
        if (!inGroup)
            continue;
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (equals < 0)
            continue;
        // A repeated key keeps its last value; localised keys such as Exec[de] do not match and
        // are skipped. Values stay escaped here; parseExecValue undoes them.
        const QString key = line.left(equals).trimmed();
        const QString value = line.mid(equals + 1).trimmed();
        if (key == QLatin1String("Exec"))
            entry.exec = value;
        else if (key == QLatin1String("Hidden"))
            entry.hidden = value;
        else if (key == QLatin1String("X-GNOME-Autostart-enabled"))
            entry.gnomeEnabled = value;
    }
    return entry;
}

} // namespace

void XdgAutostart::setup(const QString &name, const QString &program, const QStringList &arguments)
{
    _name = name;
    _command = QStringList{program} + arguments;
}

QString XdgAutostart::autostartFolder()
{
    QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    // XDG base directories ignore a relative value.
    if (config.isEmpty() || QDir::isRelativePath(config))
        config = QDir::homePath() + QStringLiteral("/.config");
    // cleanPath folds a trailing or doubled slash in the variable.
    return QDir::cleanPath(config + QStringLiteral("/autostart"));
}

QString XdgAutostart::entryPath()
{
    return autostartFolder() + QLatin1Char('/') + QLatin1String(kFileName);
}

QString XdgAutostart::escapeString(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\\'))
            out += QStringLiteral("\\\\");
        else if (c == QLatin1Char('\n'))
            out += QStringLiteral("\\n");
        else if (c == QLatin1Char('\t'))
            out += QStringLiteral("\\t");
        else if (c == QLatin1Char('\r'))
            out += QStringLiteral("\\r");
        else if (c == QLatin1Char(' ') && i == 0)
            out += QStringLiteral("\\s"); // a leading blank would be trimmed away
        else
            out += c;
    }
    return out;
}

QString XdgAutostart::unescapeString(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // A backslash at the very end has nothing to escape and is kept.
        if (c != QLatin1Char('\\') || i + 1 == text.size()) {
            out += c;
            continue;
        }
        const QChar next = text.at(++i);
        if (next == QLatin1Char('s'))
            out += QLatin1Char(' ');
        else if (next == QLatin1Char('n'))
            out += QLatin1Char('\n');
        else if (next == QLatin1Char('t'))
            out += QLatin1Char('\t');
        else if (next == QLatin1Char('r'))
            out += QLatin1Char('\r');
        else if (next == QLatin1Char('\\'))
            out += QLatin1Char('\\');
        else
            out += QLatin1Char('\\') + next; // not an escape: keep it as written
    }
    return out;
}

QString XdgAutostart::execValue(const QStringList &command)
{
    QStringList quoted;
    quoted.reserve(command.size());
    for (const QString &argument : command)
        quoted.append(quoteArgument(argument));
    // Quoting comes first and the string escapes last, so a backslash in a quoted argument is
    // written four times in the file: quoteArgument doubles it and escapeString doubles both.
    return escapeString(quoted.join(QLatin1Char(' ')));
}

std::optional<QStringList> XdgAutostart::parseExecValue(const QString &value)
{
    // Undoes the outer layer first, the reverse of execValue's order.
    const QString text = unescapeString(value);
    QStringList words;
    QString word;
    bool inWord = false;
    bool inQuotes = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (inQuotes) {
            if (c == QLatin1Char('"')) {
                inQuotes = false;
            } else if (c == QLatin1Char('\\') && i + 1 < text.size()) {
                const QChar next = text.at(i + 1);
                if (next == QLatin1Char('"') || next == QLatin1Char('`') || next == QLatin1Char('$') ||
                    next == QLatin1Char('\\')) {
                    word += next;
                    ++i;
                } else {
                    word += c;
                }
            } else {
                word += c;
            }
            continue;
        }
        if (c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n') || c == QLatin1Char('\r')) {
            if (inWord)
                words.append(std::exchange(word, QString()));
            inWord = false;
            continue;
        }
        // A quote can open in the middle of a word and the word goes on after it closes: a"b c"d
        // gives the single word "ab cd".
        inWord = true;
        if (c == QLatin1Char('"'))
            inQuotes = true;
        else
            word += c;
    }
    // Words are complete only now; field codes are expanded afterwards, so a quoted "%U" is
    // dropped too.
    if (inQuotes)
        return std::nullopt;
    if (inWord)
        words.append(word);

    QStringList command;
    for (const QString &w : std::as_const(words)) {
        if (const std::optional<QString> expanded = expandFieldCodes(w))
            command.append(*expanded);
    }
    return command;
}

QByteArray XdgAutostart::entryText() const
{
    QString text;
    text += QStringLiteral("[Desktop Entry]\n");
    text += QStringLiteral("Type=Application\n");
    text += QStringLiteral("Name=") + escapeString(_name) + QLatin1Char('\n');
    text += QStringLiteral("Exec=") + execValue(_command) + QLatin1Char('\n');
    text += QStringLiteral("Terminal=false\n");
    text += QStringLiteral("X-GNOME-Autostart-enabled=true\n");
    return text.toUtf8();
}

std::optional<bool> XdgAutostart::isEnabled()
{
    // Not set up: there is nothing to compare the entry with.
    if (_command.isEmpty())
        return std::nullopt;
    QFile file(entryPath());
    if (!file.exists())
        return false;
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const Entry entry = readEntry(file.readAll());
    if (!entry.found)
        return false;
    if (entry.hidden == QLatin1String("true") || entry.gnomeEnabled == QLatin1String("false"))
        return false;
    // The whole command must match, item by item and case-sensitively; a malformed Exec value
    // (nullopt) never equals it.
    return parseExecValue(entry.exec) == std::optional<QStringList>(_command);
}

Status XdgAutostart::enable()
{
    // Refused before touching the disk, so setup() with an empty program cannot leave an entry
    // that starts nothing.
    if (_command.isEmpty() || _command.constFirst().isEmpty())
        return Status::failure(QStringLiteral("the start at sign-in entry was not described"));
    const QString folder = autostartFolder();
    if (!QDir().mkpath(folder))
        return Status::failure(QStringLiteral("cannot make ") + folder);
    QSaveFile file(entryPath());
    if (!file.open(QIODevice::WriteOnly))
        return Status::failure(file.errorString());
    const QByteArray text = entryText();
    // A short write counts as failure; cancelWriting keeps the existing entry, since QSaveFile
    // then discards its temporary file instead of committing it.
    if (file.write(text) != text.size()) {
        const QString why = file.errorString();
        file.cancelWriting();
        return Status::failure(why);
    }
    // commit() replaces the entry in one step, so a reader sees either the old or the new file.
    if (!file.commit())
        return Status::failure(file.errorString());
    return Status::success();
}

Status XdgAutostart::disable()
{
    QFile file(entryPath());
    // Removes whatever file sits at the path, whatever its content; an absent file is already the
    // wanted state.
    if (!file.exists())
        return Status::success();
    if (!file.remove())
        return Status::failure(file.errorString());
    return Status::success();
}

} // namespace velmora::platform_linux

// XdgAutostart: the Exec line's quoting, and the entry's life under a
// throw-away XDG_CONFIG_HOME.

#include "linux_test_support.h"
#include "platform/linux/xdg_autostart.h"

#include <QFile>
#include <QLibrary>
#include <QTemporaryDir>
#include <QTest>

using velmora::platform_linux::XdgAutostart;
using namespace velmora::test::linux_platform;

namespace {

// GLib's desktop-entry launcher (GDesktopAppInfo, what GNOME's session and
// most others use to start autostart entries), loaded at run time: the
// reference reading of an Exec line.
struct GlibLauncher {
    using NewFromFilename = void *(*)(const char *);
    using Launch = int (*)(void *, void *, void *, void **);
    using Unref = void (*)(void *);
    // Version number 0 makes QLibrary load the soname with major version 0 of each library.
    QLibrary gio{QStringLiteral("gio-2.0"), 0};
    QLibrary gobject{QStringLiteral("gobject-2.0"), 0};
    NewFromFilename newFromFilename = nullptr;
    // The arguments are the app info, a file list, a launch context and an error out-parameter;
    // the test passes null for the middle two.
    Launch launch = nullptr;
    Unref unref = nullptr;

    // Both libraries must load and all three symbols must resolve. A false result makes the GLib
    // test skip rather than fail.
    bool load()
    {
        if (!gio.load() || !gobject.load())
            return false;
        newFromFilename = reinterpret_cast<NewFromFilename>(gio.resolve("g_desktop_app_info_new_from_filename"));
        launch = reinterpret_cast<Launch>(gio.resolve("g_app_info_launch"));
        // g_object_unref comes from gobject, not gio, which is why a second library is loaded.
        unref = reinterpret_cast<Unref>(gobject.resolve("g_object_unref"));
        return newFromFilename && launch && unref;
    }
};

} // namespace

class TestXdgAutostart : public QObject {
    Q_OBJECT

private:
    // A fresh temporary directory is made for each test in init(). Assigning a new one destroys
    // the old one, which removes its files.
    std::unique_ptr<QTemporaryDir> _dir;
    // These values are saved once at start and put back after each test, because tests overwrite
    // XDG_CONFIG_HOME and HOME.
    QByteArray _oldConfig, _oldHome;

    // A missing or unreadable file reads as empty rather than failing the test.
    static QByteArray readAll(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

private slots:
    void initTestCase()
    {
        _oldConfig = qgetenv("XDG_CONFIG_HOME");
        _oldHome = qgetenv("HOME");
    }
    void init()
    {
        // The XXXXXX is replaced with a unique suffix, so separate runs never share a directory.
        _dir = std::make_unique<QTemporaryDir>(tempBase() + QStringLiteral("/autostart-XXXXXX"));
        QVERIFY(_dir->isValid());
        // Entries are written below the temporary directory because the entry path follows
        // XDG_CONFIG_HOME.
        qputenv("XDG_CONFIG_HOME", _dir->filePath(QStringLiteral("config")).toUtf8());
    }
    void cleanup()
    {
        qputenv("XDG_CONFIG_HOME", _oldConfig);
        qputenv("HOME", _oldHome);
        // qputenv with an empty value leaves the variable set but empty, so a variable that was
        // empty or unset before is removed outright.
        if (_oldConfig.isEmpty())
            qunsetenv("XDG_CONFIG_HOME");
    }

    void roundTrip_data()
    {
        QTest::addColumn<QStringList>("command");
        QTest::newRow("plain") << QStringList{"/usr/bin/velmora", "--hidden"};
        QTest::newRow("blanks") << QStringList{"/opt/Velmora Duka/Velmora", "--hidden"};
        QTest::newRow("tab and newline") << QStringList{"/opt/a\tb/c\nd", "--hidden"};
        QTest::newRow("double quotes") << QStringList{"/home/asha/\"best\" shop/Velmora", "--hidden"};
        QTest::newRow("single quotes") << QStringList{"/home/asha/Asha's/Velmora", "--hidden"};
        // %U is a desktop-file field code. Here it must come back as a plain argument, not be
        // taken as a placeholder.
        QTest::newRow("percent") << QStringList{"/srv/100%/Velmora", "%U", "--hidden"};
        QTest::newRow("backslash") << QStringList{"/opt/back\\slash/Velmora", "\\", "--hidden"};
        QTest::newRow("dollar and backtick") << QStringList{"/opt/$HOME/`x`/Velmora", "--hidden"};
        QTest::newRow("shell characters") << QStringList{"/opt/a;b|c&d<e>f~g*h?i#j(k)l/Velmora", "--hidden"};
        QTest::newRow("non-ASCII") << QStringList{"/home/Velmora Duka/ñ ü 東京/Velmora", "--hidden"};
        // An empty argument must come back as its own word, which only quoting can express.
        QTest::newRow("empty argument") << QStringList{"/usr/bin/velmora", "", "--hidden"};
        QTest::newRow("equals sign") << QStringList{"/usr/bin/velmora", "--lang=sw"};
        QTest::newRow("everything") << QStringList{"/x/Velmora Duka/ñ ü 東京/\"'%$`\\ \t;", "--hidden"};
    }
    void roundTrip()
    {
        QFETCH(QStringList, command);
        // execValue joins the argument list into one Exec value, and parseExecValue must split it
        // back into exactly the same list.
        const QString exec = XdgAutostart::execValue(command);
        // One line in the file, and no raw character that a desktop-file
        // reader would take apart.
        QVERIFY(!exec.contains(QLatin1Char('\n')));
        QVERIFY(!exec.contains(QLatin1Char('\t')));
        QCOMPARE(XdgAutostart::parseExecValue(exec), std::optional<QStringList>(command));
    }

    // The entry as GLib starts it: the program (whose path has blanks, a
    // quote, "$" and non-ASCII letters) receives every word of the table as
    // one argument, unchanged.
    void launchedByGlib_data() { roundTrip_data(); }
    void launchedByGlib()
    {
        QFETCH(QStringList, command);
        GlibLauncher glib;
        if (!glib.load())
            QSKIP("GLib's libgio is not installed; the round trip above still holds.");
        // A program that writes its arguments, NUL-separated, to a file.
        const QString folder = _dir->filePath(QStringLiteral("Velmora Duka/ñ ü 東京"));
        QVERIFY(QDir().mkpath(folder));
        const QString program = folder + QStringLiteral("/dump $args's");
        const QString out = _dir->filePath(QStringLiteral("args.bin"));
        {
            QFile script(program);
            QVERIFY(script.open(QIODevice::WriteOnly));
            // The script writes each argument followed by a NUL into a .tmp file, then renames it.
            // The out file therefore appears only when complete, and the wait below never reads
            // half of it.
            script.write("#!/bin/sh\nout=\"" + out.toUtf8() + "\"\n: > \"$out.tmp\"\n"
                         "for a in \"$@\"; do printf '%s\\0' \"$a\" >> \"$out.tmp\"; done\n"
                         "mv \"$out.tmp\" \"$out\"\n");
            script.close();
            // The script must be executable for GLib to start it directly.
            QVERIFY(script.setPermissions(script.permissions() | QFileDevice::ExeOwner));
        }
        XdgAutostart autostart;
        // The Exec line is the script followed by command's words. "$@" leaves out the script's
        // own path, so the arguments received should equal command exactly.
        autostart.setup(QStringLiteral("Velmora"), program, command);
        QVERIFY(autostart.enable().ok);
        // QFile::encodeName gives the path in the local 8-bit file-name encoding that the C
        // function takes.
        void *info = glib.newFromFilename(QFile::encodeName(XdgAutostart::entryPath()).constData());
        QVERIFY2(info, "GLib did not accept the entry");
        void *error = nullptr;
        const int launched = glib.launch(info, nullptr, nullptr, &error);
        glib.unref(info);
        QVERIFY2(launched && !error, "GLib could not start the entry");
        // The child runs on its own, so the test polls for its output for up to 10000 ms.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(out), 10000);
        QList<QByteArray> received = readAll(out).split('\0');
        // Each argument ends with a NUL, so split leaves one empty piece after the last; for
        // example, "a\0b\0" gives "a", "b", "".
        received.removeLast(); // after the last NUL
        QStringList arguments;
        for (const QByteArray &argument : std::as_const(received))
            arguments.append(QString::fromUtf8(argument));
        QCOMPARE(arguments, command);
    }

    void exactForm_data()
    {
        QTest::addColumn<QStringList>("command");
        QTest::addColumn<QString>("exec");
        QTest::newRow("no quoting needed") << QStringList{"/usr/bin/velmora", "--hidden"}
                                           << "/usr/bin/velmora --hidden";
        QTest::newRow("blank quoted") << QStringList{"/opt/Velmora Duka/Velmora", "--hidden"}
                                      << "\"/opt/Velmora Duka/Velmora\" --hidden";
        // A literal % is doubled so a reader cannot take it as a field code.
        QTest::newRow("percent doubled") << QStringList{"/srv/100%/v"} << "/srv/100%%/v";
        // Quoting escapes the backslash, then the string escape doubles both.
        QTest::newRow("backslash") << QStringList{"/a\\b"} << "\"/a\\\\\\\\b\"";
        // The double quote gets the same two layers: quoting writes \" and the string escape
        // doubles that backslash, giving \\" in the file.
        QTest::newRow("double quote") << QStringList{"say \"hi\""} << "\"say \\\\\"hi\\\\\"\"";
        QTest::newRow("dollar") << QStringList{"$HOME"} << "\"\\\\$HOME\"";
        // A single quote needs no escape, but it still makes the word quoted.
        QTest::newRow("single quote only quoted") << QStringList{"Asha's"} << "\"Asha's\"";
        // A newline becomes backslash-n with a single backslash, because only the string escape
        // applies to it.
        QTest::newRow("newline") << QStringList{"a\nb"} << "\"a\\nb\"";
        QTest::newRow("empty") << QStringList{"/v", ""} << "/v \"\"";
        // Letters outside ASCII are written as they are and do not cause quoting.
        QTest::newRow("non-ASCII unquoted") << QStringList{"/東京/ñ"} << "/東京/ñ";
    }
    void exactForm()
    {
        QFETCH(QStringList, command);
        QFETCH(QString, exec);
        QCOMPARE(XdgAutostart::execValue(command), exec);
    }

    void parsesOtherWriters_data()
    {
        QTest::addColumn<QString>("exec");
        QTest::addColumn<QStringList>("command");
        QTest::newRow("field codes dropped") << "/usr/bin/velmora %U --hidden" << QStringList{"/usr/bin/velmora", "--hidden"};
        // Inside a word only the field code itself is dropped, so --file=%f leaves --file=.
        QTest::newRow("field code inside a word") << "/usr/bin/velmora --file=%f" << QStringList{"/usr/bin/velmora", "--file="};
        QTest::newRow("several blanks") << "  a   b  " << QStringList{"a", "b"};
        // \s is the desktop-file string escape for a space, and it is undone inside quotes too.
        QTest::newRow("\\s escape") << "\"a\\sb\" c" << QStringList{"a b", "c"};
        // A quoted part joins the unquoted text next to it into one word, as in a shell.
        QTest::newRow("quoted part of a word") << "--dir=\"/opt/My Shop\"" << QStringList{"--dir=/opt/My Shop"};
    }
    void parsesOtherWriters()
    {
        QFETCH(QString, exec);
        QFETCH(QStringList, command);
        QCOMPARE(XdgAutostart::parseExecValue(exec), std::optional<QStringList>(command));
    }

    void malformedExec()
    {
        // An unterminated quote gives nullopt rather than a best-effort list.
        QCOMPARE(XdgAutostart::parseExecValue(QStringLiteral("\"/opt/unterminated --hidden")), std::nullopt);
    }

    void enableIsEnabledDisable()
    {
        XdgAutostart autostart;
        const QString program = QStringLiteral("/home/asha/Velmora Duka/ñ ü 東京/Velmora");
        autostart.setup(QStringLiteral("Velmora"), program, {QStringLiteral("--hidden")});
        const QString path = _dir->filePath(QStringLiteral("config/autostart/velmora.desktop"));
        // The entry path is the autostart folder under the XDG_CONFIG_HOME set in init().
        QCOMPARE(XdgAutostart::entryPath(), path);

        // isEnabled has three states: false with no entry, true once written, and nullopt only
        // when setup() was never called.
        QCOMPARE(autostart.isEnabled(), std::optional<bool>(false));
        const auto enabled = autostart.enable();
        QVERIFY2(enabled.ok, qPrintable(enabled.error));
        QVERIFY(QFile::exists(path));
        QCOMPARE(autostart.isEnabled(), std::optional<bool>(true));

        const QString text = QString::fromUtf8(readAll(path));
        // SkipEmptyParts makes blank lines irrelevant. Only the header's position is fixed; the
        // other lines may appear anywhere.
        const QStringList lines = text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(lines.value(0), QStringLiteral("[Desktop Entry]"));
        QVERIFY(lines.contains(QStringLiteral("Type=Application")));
        QVERIFY(lines.contains(QStringLiteral("Name=Velmora")));
        QVERIFY(lines.contains(QStringLiteral("X-GNOME-Autostart-enabled=true")));
        QVERIFY(lines.contains(QStringLiteral("Exec=\"/home/asha/Velmora Duka/ñ ü 東京/Velmora\" --hidden")));

        // Enabling again rewrites the same entry.
        QVERIFY(autostart.enable().ok);
        QCOMPARE(QString::fromUtf8(readAll(path)), text);

        QVERIFY(autostart.disable().ok);
        QVERIFY(!QFile::exists(path));
        QCOMPARE(autostart.isEnabled(), std::optional<bool>(false));
        QVERIFY(autostart.disable().ok); // nothing to remove
    }

    void entryOfAnotherProgramIsOff()
    {
        // Both objects use the same name and so share one entry file. An entry whose Exec names
        // another program does not count as enabled.
        XdgAutostart old;
        old.setup(QStringLiteral("Velmora"), QStringLiteral("/opt/old/Velmora"), {QStringLiteral("--hidden")});
        QVERIFY(old.enable().ok);
        XdgAutostart moved;
        moved.setup(QStringLiteral("Velmora"), QStringLiteral("/opt/new/Velmora"), {QStringLiteral("--hidden")});
        QCOMPARE(moved.isEnabled(), std::optional<bool>(false));
        QVERIFY(moved.enable().ok);
        QCOMPARE(moved.isEnabled(), std::optional<bool>(true));
        // Enabling the moved program overwrote the shared entry, so the old object now reads it as
        // off.
        QCOMPARE(old.isEnabled(), std::optional<bool>(false));
    }

    void turnedOffByTheDesktop_data()
    {
        QTest::addColumn<QString>("extra");
        QTest::newRow("Hidden") << "Hidden=true";
        QTest::newRow("GNOME switch") << "X-GNOME-Autostart-enabled=false";
    }
    void turnedOffByTheDesktop()
    {
        QFETCH(QString, extra);
        XdgAutostart autostart;
        autostart.setup(QStringLiteral("Velmora"), QStringLiteral("/usr/bin/velmora"), {QStringLiteral("--hidden")});
        QVERIFY(autostart.enable().ok);
        QString text = QString::fromUtf8(readAll(XdgAutostart::entryPath()));
        // The enabling line is removed and the desktop's switch-off line is appended in its place,
        // which must make the entry read as off.
        text.replace(QStringLiteral("X-GNOME-Autostart-enabled=true\n"), QString());
        text += extra + QLatin1Char('\n');
        QFile file(XdgAutostart::entryPath());
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text.toUtf8());
        file.close();
        QCOMPARE(autostart.isEnabled(), std::optional<bool>(false));
        QVERIFY(autostart.enable().ok); // turning it on again writes our own entry
        QCOMPARE(autostart.isEnabled(), std::optional<bool>(true));
    }

    void relativeConfigHomeIsIgnored()
    {
        // A relative XDG_CONFIG_HOME is treated as if unset, so both cases fall back to .config
        // under HOME.
        qputenv("XDG_CONFIG_HOME", "relative/config");
        qputenv("HOME", _dir->path().toUtf8());
        QCOMPARE(XdgAutostart::entryPath(), _dir->filePath(QStringLiteral(".config/autostart/velmora.desktop")));
        qunsetenv("XDG_CONFIG_HOME");
        QCOMPARE(XdgAutostart::entryPath(), _dir->filePath(QStringLiteral(".config/autostart/velmora.desktop")));
    }

    void notDescribed()
    {
        // Without setup() there is nothing to describe: isEnabled reports unknown and enable
        // fails.
        XdgAutostart autostart;
        QCOMPARE(autostart.isEnabled(), std::nullopt);
        QVERIFY(!autostart.enable().ok);
    }

    void unwritableFolderFails()
    {
        // The config "folder" is a file: nothing can be made below it.
        const QString blocker = _dir->filePath(QStringLiteral("blocker"));
        QFile file(blocker);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        // XDG_CONFIG_HOME now names a plain file, so the autostart folder below it cannot be
        // created.
        qputenv("XDG_CONFIG_HOME", blocker.toUtf8());
        XdgAutostart autostart;
        autostart.setup(QStringLiteral("Velmora"), QStringLiteral("/usr/bin/velmora"), {QStringLiteral("--hidden")});
        const auto enabled = autostart.enable();
        QVERIFY(!enabled.ok);
        // A failed enable carries a non-empty message and leaves no entry that would read as
        // enabled.
        QVERIFY(!enabled.error.isEmpty());
        QCOMPARE(autostart.isEnabled(), std::optional<bool>(false));
    }
};

// QTEST_GUILESS_MAIN uses a QCoreApplication, since nothing here needs widgets.
QTEST_GUILESS_MAIN(TestXdgAutostart)
#include "tst_xdg_autostart.moc"

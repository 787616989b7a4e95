// The channel between copies of the program: the request line with the
// desktop's token and the click line with a toast's launch arguments, in
// both directions, and what the running copy drops.

#include "single_instance.h"

#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <optional>
#include <thread>

using velmora::launcher::SingleInstance;

// Tests SingleInstance in two layers: first its pure functions that build and read the request and
// click lines, then a real channel, where each test makes a fresh copy that claims and listens,
// and the test plays a later copy through send().
class TestSingleInstance : public QObject {
    Q_OBJECT

private:
    // Exported as XDG_RUNTIME_DIR in initTestCase, before any test makes a SingleInstance.
    QTemporaryDir _runtime;

    // A line sent by hand to the running copy; its answer, empty when it hung up.
    static QByteArray send(const SingleInstance &instance, const QByteArray &line)
    {
        // Each call opens its own socket, so one exchange cannot leave bytes behind for the next.
        QLocalSocket socket;
        socket.connectToServer(instance.channelName());
        if (!socket.waitForConnected(5000))
            return "no connection";
        socket.write(line);
        QByteArray answer;
        (void)QTest::qWaitFor([&] {
            answer += socket.readAll();
            // A hang-up ends the wait as well as a line end, so a dropped peer returns at once
            // with an empty answer.
            return answer.contains('\n') || socket.state() != QLocalSocket::ConnectedState;
        }, 5000);
        // Picks up bytes that came in after the last poll.
        return answer + socket.readAll();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(_runtime.isValid());
        // The XDG base directory spec asks for a runtime folder with access for its owner only
        // (0700).
        QFile::setPermissions(_runtime.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(_runtime.path()));
    }

    void requestLine_data()
    {
        QTest::addColumn<QString>("token");
        QTest::addColumn<QByteArray>("line");
        // request() returns the line without its line end; the live tests add the '\n' themselves.
        QTest::newRow("none") << QString() << QByteArray("activate");
        QTest::newRow("wayland") << QStringLiteral("kwin-4f1e2d") << QByteArray("activate kwin-4f1e2d");
        QTest::newRow("x11") << QStringLiteral("gnome-shell/Velmora/2451-0-host_TIME123456")
                             << QByteArray("activate gnome-shell/Velmora/2451-0-host_TIME123456");
        // Exactly kMaxToken characters are still sent; the next row, one longer, falls back to the
        // bare request.
        QTest::newRow("longest") << QString(SingleInstance::kMaxToken, QLatin1Char('a'))
                                 << QByteArray("activate ") + QByteArray(SingleInstance::kMaxToken, 'a');
        // A token that the running copy would drop is not sent: the bare request still works.
        QTest::newRow("too long") << QString(SingleInstance::kMaxToken + 1, QLatin1Char('a')) << QByteArray("activate");
        QTest::newRow("blank inside") << QStringLiteral("ab cd") << QByteArray("activate");
        // Sent as it stands, the newline would end the request and start a second line, "shown".
        QTest::newRow("line end") << QStringLiteral("ab\nshown") << QByteArray("activate");
        QTest::newRow("not ASCII") << QStringLiteral("tokeni-ñ") << QByteArray("activate");
    }

    void requestLine()
    {
        QFETCH(QString, token);
        QFETCH(QByteArray, line);
        QCOMPARE(SingleInstance::request(token), line);
    }

    void tokenOfALine_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<std::optional<QString>>("token");
        // An empty but present token means "bare request"; nullopt means the line is refused, as
        // in every row below.
        QTest::newRow("bare") << QByteArray("activate") << std::optional<QString>(QString());
        QTest::newRow("token") << QByteArray("activate abc_TIME1") << std::optional<QString>(QStringLiteral("abc_TIME1"));
        // The token needs exactly one blank before it and at least one character after it.
        QTest::newRow("blank, no token") << QByteArray("activate ") << std::optional<QString>();
        QTest::newRow("two blanks") << QByteArray("activate  abc") << std::optional<QString>();
        QTest::newRow("blank inside") << QByteArray("activate ab cd") << std::optional<QString>();
        QTest::newRow("control") << QByteArray("activate ab\tcd") << std::optional<QString>();
        QTest::newRow("carriage return") << QByteArray("activate abc\r") << std::optional<QString>();
        // Bytes outside ASCII refuse the line, matching the "not ASCII" row of requestLine.
        QTest::newRow("eight bit") << QByteArray("activate ab\xc3\xb1") << std::optional<QString>();
        QTest::newRow("too long") << QByteArray("activate ") + QByteArray(SingleInstance::kMaxToken + 1, 'a')
                                  << std::optional<QString>();
        // "activate" must be a whole word, not only a prefix.
        QTest::newRow("other word") << QByteArray("activated abc") << std::optional<QString>();
        QTest::newRow("other request") << QByteArray("open file:///etc/passwd") << std::optional<QString>();
    }

    void tokenOfALine()
    {
        QFETCH(QByteArray, line);
        QFETCH(std::optional<QString>, token);
        QCOMPARE(SingleInstance::tokenOf(line), token);
    }

    void startupTokenPrefersActivation_data()
    {
        QTest::addColumn<QByteArray>("activation");
        QTest::addColumn<QByteArray>("startupId");
        QTest::addColumn<QString>("token");
        // Both set: the activation token wins over the X11 startup id.
        QTest::newRow("both") << QByteArray("wl-1") << QByteArray("x11-1_TIME5") << QStringLiteral("wl-1");
        QTest::newRow("x11 only") << QByteArray() << QByteArray("x11-1_TIME5") << QStringLiteral("x11-1_TIME5");
        QTest::newRow("none") << QByteArray() << QByteArray() << QString();
    }

    void startupTokenPrefersActivation()
    {
        QFETCH(QByteArray, activation);
        QFETCH(QByteArray, startupId);
        QFETCH(QString, token);
        // Unsetting on an empty value keeps a variable from an earlier row or from the test's
        // environment from leaking into this row.
        const auto put = [](const char *name, const QByteArray &value) {
            if (value.isEmpty())
                qunsetenv(name);
            else
                qputenv(name, value);
        };
        put("XDG_ACTIVATION_TOKEN", activation);
        put("DESKTOP_STARTUP_ID", startupId);
        QCOMPARE(SingleInstance::startupToken(), token);
        // Cleared so that later rows and tests start without either variable.
        qunsetenv("XDG_ACTIVATION_TOKEN");
        qunsetenv("DESKTOP_STARTUP_ID");
    }

    void theTokenReachesTheWindow_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QStringList>("tokens");
        // The callback still runs once for a bare request, with an empty token.
        QTest::newRow("bare") << QByteArray("activate\n") << QByteArray("shown\n") << QStringList{QString()};
        QTest::newRow("token") << QByteArray("activate kwin-8c2a_TIME77\n") << QByteArray("shown\n")
                               << QStringList{QStringLiteral("kwin-8c2a_TIME77")};
        QTest::newRow("in pieces") << QByteArray("activ") + QByteArray("ate abc\n") << QByteArray("shown\n")
                                   << QStringList{QStringLiteral("abc")};
        // Dropped: the peer is hung up on without an answer, the window not asked.
        QTest::newRow("long line") << QByteArray("activate ") + QByteArray(4096, 'a') + '\n' << QByteArray()
                                   << QStringList();
        QTest::newRow("long, no line end") << QByteArray("activate ") + QByteArray(4096, 'a') << QByteArray()
                                           << QStringList();
        // The literal is split because a hex escape takes every hex digit after it: "\x01b" would
        // be one byte, 0x1b, not \x01 followed by 'b'.
        QTest::newRow("malformed token") << QByteArray("activate a\x01" "b\n") << QByteArray() << QStringList();
        // Unlike request(), which falls back to a bare line, the running copy drops a line whose
        // token has a blank and does not call the window.
        QTest::newRow("two requests") << QByteArray("activate a b\n") << QByteArray() << QStringList();
    }

    void theTokenReachesTheWindow()
    {
        QFETCH(QByteArray, line);
        QFETCH(QByteArray, answer);
        QFETCH(QStringList, tokens);
        SingleInstance first;
        // claim() comes before listen(); notReadyWithoutAWindow shows that nothing is heard before
        // listen().
        QVERIFY(first.claim());
        QVERIFY(first.listen());
        QStringList heard;
        // Returning true answers "shown"; without a callback the answer is "not-ready", as
        // notReadyWithoutAWindow checks.
        first.setComeForward([&heard](const QString &token) {
            heard.append(token);
            return true;
        });
        QCOMPARE(send(first, line), answer);
        // An empty list means the callback was never called.
        QCOMPARE(heard, tokens);
    }

    void clickLines_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<std::optional<QString>>("launch");
        // The launch is 'p' followed by a payload, or a lone 'n'; "note" and "pNote" are refused.
        QTest::newRow("alerts' payload") << QByteArray("toast pnote")
                                         << std::optional<QString>(QStringLiteral("pnote"));
        QTest::newRow("no payload") << QByteArray("toast n") << std::optional<QString>(QStringLiteral("n"));
        QTest::newRow("nothing after") << QByteArray("toast ") << std::optional<QString>();
        QTest::newRow("two blanks") << QByteArray("toast  pnote") << std::optional<QString>();
        QTest::newRow("two words") << QByteArray("toast pnote x") << std::optional<QString>();
        QTest::newRow("carriage return") << QByteArray("toast pnote\r") << std::optional<QString>();
        QTest::newRow("eight bit") << QByteArray("toast pnot\xc3\xa9") << std::optional<QString>();
        QTest::newRow("other form") << QByteArray("toast note") << std::optional<QString>();
        // A payload of 33 characters after 'p' is refused.
        QTest::newRow("payload too long") << QByteArray("toast p") + QByteArray(33, 'a') << std::optional<QString>();
        QTest::newRow("other word") << QByteArray("toasts pnote") << std::optional<QString>();
        QTest::newRow("activation") << QByteArray("activate pnote") << std::optional<QString>();
    }

    void clickLines()
    {
        QFETCH(QByteArray, line);
        QFETCH(std::optional<QString>, launch);
        // For each accepted line, clickRequest must give back the same bytes, so the two copies
        // agree on the format.
        QCOMPARE(SingleInstance::launchOf(line), launch);
        // The second copy writes exactly the lines that the first takes.
        if (launch)
            QCOMPARE(SingleInstance::clickRequest(*launch), line);
    }

    void aClickNotOfAToastIsNotSent()
    {
        // A launch with a line end cannot become a click line; clickRequest gives an empty result
        // instead.
        QCOMPARE(SingleInstance::clickRequest(QStringLiteral("pnote\nactivate")), QByteArray());
        // passClick gives an empty result for a launch that is not a toast's.
        QCOMPARE(SingleInstance().passClick(QStringLiteral("open file:///etc/passwd"), 100), QByteArray());
    }

    void theClickReachesTheApp_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QStringList>("launches");
        QTest::newRow("payload") << QByteArray("toast pnote\n") << QByteArray("taken\n")
                                 << QStringList{QStringLiteral("pnote")};
        QTest::newRow("none") << QByteArray("toast n\n") << QByteArray("taken\n") << QStringList{QStringLiteral("n")};
        QTest::newRow("in pieces") << QByteArray("toa") + QByteArray("st pnote\n") << QByteArray("taken\n")
                                   << QStringList{QStringLiteral("pnote")};
        // Not a click: the window comes forward, the app hears nothing.
        QTest::newRow("activation") << QByteArray("activate\n") << QByteArray("shown\n") << QStringList();
        // Dropped: the peer is hung up on without an answer.
        QTest::newRow("malformed") << QByteArray("toast pNote\n") << QByteArray() << QStringList();
        QTest::newRow("long line") << QByteArray("toast p") + QByteArray(4096, 'a') + '\n' << QByteArray()
                                   << QStringList();
        QTest::newRow("long, no line end") << QByteArray("toast p") + QByteArray(4096, 'a') << QByteArray()
                                           << QStringList();
    }

    void theClickReachesTheApp()
    {
        QFETCH(QByteArray, line);
        QFETCH(QByteArray, answer);
        QFETCH(QStringList, launches);
        SingleInstance first;
        QVERIFY(first.claim());
        QVERIFY(first.listen());
        // Needed for the "activation" row; without it that row would be answered "not-ready".
        first.setComeForward([](const QString &) { return true; });
        QStringList heard;
        first.setClicked([&heard](const QString &launch) {
            heard.append(launch);
            return true;
        });
        QCOMPARE(send(first, line), answer);
        QCOMPARE(heard, launches);
    }

    void aSecondCopyPassesItsClickOn()
    {
        SingleInstance first;
        QVERIFY(first.claim());
        QVERIFY(first.listen());
        QStringList heard;
        first.setClicked([&heard](const QString &launch) {
            heard.append(launch);
            return true;
        });
        // The second copy's calls wait on the channel, so it has a thread of
        // its own while this one answers.
        std::atomic<bool> done = false;
        QByteArray answer;
        std::thread second([&] {
            answer = SingleInstance().passClick(QStringLiteral("pnote"));
            done = true;
        });
        // qWaitFor runs this thread's event loop, which lets the listening copy accept the
        // connection and answer while passClick blocks.
        const bool ended = QTest::qWaitFor([&] { return done.load(); }, 10000);
        // Joined before QVERIFY: a failing QVERIFY returns at once, and a std::thread destroyed
        // while still joinable ends the program.
        second.join();
        QVERIFY(ended);
        // The wire answer is "taken\n"; passClick returns it without the line end.
        QCOMPARE(answer, QByteArray("taken"));
        QCOMPARE(heard, QStringList{QStringLiteral("pnote")});
    }

    void aClickBeforeTheAppIsNotTaken()
    {
        SingleInstance first;
        QVERIFY(first.claim());
        QVERIFY(first.listen());
        // With no click callback set, a valid click line gets "not-ready" rather than "taken".
        QCOMPARE(send(first, "toast pnote\n"), QByteArray("not-ready\n"));
    }

    void notReadyWithoutAWindow()
    {
        SingleInstance first;
        QVERIFY(first.claim());
        // Before it listens a later copy is not heard at all, and ends as it
        // does on "not-ready".
        QCOMPARE(SingleInstance().askRunningCopy(QString(), 1000), QByteArray());
        QVERIFY(first.listen());
        // Listening but with no window callback, even a valid request is answered "not-ready".
        QCOMPARE(send(first, "activate abc\n"), QByteArray("not-ready\n"));
    }
};

// Local sockets need only the core event loop, so no GUI application is made.
QTEST_GUILESS_MAIN(TestSingleInstance)
#include "tst_single_instance.moc"

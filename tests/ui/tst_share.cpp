/*
 * Tests shareFile, shareText and safeFileName with a FakePlatform installed through setServices.
 * The fake's files service answers the save dialog with a preset path or with none, and records
 * the title, proposed name and extension filter it was asked with. Each test gets a fresh, shown
 * window from init, and the visible Toast bars among its children show what the user was told. The
 * cases cover adding the extension, opening the saved file from the toast, a cancelled dialog, a
 * write that fails under a lowered file-size limit, a screen closed while the dialog is open, name
 * cleaning and copying text to the clipboard.
 */
#include "core/app_state.h"
#include "support/await.h"
#include "support/fakes.h"
#include "ui/common/services.h"
#include "ui/common/share.h"
#include "ui/common/toast.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <csignal>
#include <memory>
#include <sys/resource.h>

using namespace velmora;

namespace {

QList<Toast *> shownBars(QWidget *window)
{
    QList<Toast *> out;
    for (Toast *bar : window->findChildren<Toast *>())
        if (bar->isVisible())
            out << bar;
    return out;
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    // A missing or unreadable file reads as an empty array.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Writes beyond `limit` bytes fail in this process (as on a full disk),
// whoever runs the test.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t limit)
    {
        // The old limit is saved so the destructor can restore it.
        getrlimit(RLIMIT_FSIZE, &_old);
        // SIGXFSZ would end the process when a write passes the limit. Ignoring it makes such
        // writes fail with an error instead.
        _handler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit lower = _old;
        // Only the soft limit is lowered, so raising it back to the saved value later is
        // permitted.
        lower.rlim_cur = limit;
        setrlimit(RLIMIT_FSIZE, &lower);
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &_old);
        std::signal(SIGXFSZ, _handler);
    }

private:
    rlimit _old{};
    void (*_handler)(int) = nullptr;
};

} // namespace

class ShareTest : public QObject {
    Q_OBJECT

    test::FakePlatform _platform;
    std::unique_ptr<AppState> _state;
    std::unique_ptr<QWidget> _window;
    QTemporaryDir _dir;

private slots:
    void initTestCase()
    {
        QVERIFY(_dir.isValid());
        setServices(&_platform.services);
        _state = std::make_unique<AppState>(platform::PlatformServices{}, QUrl(QStringLiteral("http://127.0.0.1:1/")));
        _state->api.lang = QStringLiteral("en");
    }

    void cleanupTestCase()
    {
        _state.reset();
        setServices(nullptr);
    }

    void init()
    {
        // Each test starts with no dialog answer, which the fake treats as cancelling, and with
        // the gate open.
        _platform.files.answer.reset();
        _platform.files.gate.holding = false;
        _platform.urls.opened.clear();
        // A new window per test keeps toasts from earlier tests out of shownBars.
        _window = std::make_unique<QWidget>();
        _window->resize(800, 600);
        _window->show();
    }

    void cleanup() { _window.reset(); }

    void shareFileAddsTheExtensionOnlyWhenMissing_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("extension");
        QTest::addColumn<QString>("written");

        // The filter extension comes from the proposed name's last dot, in lower case. A chosen
        // name already ending in it, in any case, is kept; otherwise the extension is appended.
        // That is why "csv", which has no dot, becomes csv.csv.
        QTest::newRow("capital extension filters in lower case") << "report.PDF" << "out" << "pdf" << "out.pdf";
        QTest::newRow("ending typed in capitals stays") << "report.pdf" << "Out.PDF" << "pdf" << "Out.PDF";
        QTest::newRow("last dot counts") << "backup.tar.GZ" << "b.tar" << "gz" << "b.tar.gz";
        QTest::newRow("ending elsewhere in the name") << "a.csv" << "csv" << "csv" << "csv.csv";
        // A name with no dot gives an empty filter, and nothing is appended.
        QTest::newRow("no dot, any type, nothing added") << "statement" << "mine" << "" << "mine";
    }

    void shareFileAddsTheExtensionOnlyWhenMissing()
    {
        QFETCH(QString, name);
        QFETCH(QString, chosen);
        QFETCH(QString, extension);
        QFETCH(QString, written);
        _platform.files.answer = _dir.filePath(chosen);

        const platform::Status status = test::await(shareFile(_window.get(), QByteArray("%PDF-1.4 body"), name));

        QVERIFY2(status.ok, qPrintable(status.error));
        QCOMPARE(_platform.files.lastTitle, QStringLiteral("Save as"));
        QCOMPARE(_platform.files.lastName, name);
        QCOMPARE(_platform.files.lastExtension, extension);
        const QString path = _dir.filePath(written);
        QCOMPARE(readAll(path), QByteArray("%PDF-1.4 body"));
        const QList<Toast *> bars = shownBars(_window.get());
        QCOMPARE(bars.size(), 1);
        // The toast reports the full path that was written.
        QCOMPARE(bars.first()->message(), QStringLiteral("Saved: ") + path);
    }

    void theOpenActionOpensTheSavedFile()
    {
        _platform.files.answer = _dir.filePath(QStringLiteral("open me.png"));
        QVERIFY(test::await(shareFile(_window.get(), QByteArray("png"), QStringLiteral("qr.png"))).ok);
        const QList<Toast *> bars = shownBars(_window.get());
        QCOMPARE(bars.size(), 1);
        QPushButton *open = bars.first()->actionButton();
        QVERIFY(open);
        QCOMPARE(open->text(), QStringLiteral("Open"));
        open->click();
        // Open asks the platform to open the file's URL externally, fully encoded so the space
        // becomes %20. The toast then closes.
        QTRY_COMPARE(_platform.urls.opened,
                     QStringList{"external " + QUrl::fromLocalFile(_dir.filePath("open me.png")).toString(QUrl::FullyEncoded)});
        QVERIFY(shownBars(_window.get()).isEmpty());
    }

    void aCancelledDialogWritesAndShowsNothing()
    {
        const QStringList before = QDir(_dir.path()).entryList(QDir::Files);
        // No answer was preset, so the dialog counts as cancelled. That still returns ok, writes
        // no file and shows no toast.
        const platform::Status status = test::await(shareFile(_window.get(), QByteArray("x"), QStringLiteral("a.pdf")));
        QVERIFY(status.ok);
        QCOMPARE(QDir(_dir.path()).entryList(QDir::Files), before);
        QVERIFY(shownBars(_window.get()).isEmpty());
    }

    void aFailedWriteKeepsTheOldFileAndSaysSo()
    {
        const QString path = _dir.filePath(QStringLiteral("kept.pdf"));
        {
            QFile old(path);
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write("the old statement");
        }
        _platform.files.answer = path;
        platform::Status status;
        {
            // A 256 KiB write under a 4096-byte limit fails partway, yet the old contents must
            // survive.
            FileSizeLimit limit(4096);
            status = test::await(shareFile(_window.get(), QByteArray(256 * 1024, 'x'), QStringLiteral("kept.pdf")));
        }
        QVERIFY(!status.ok);
        QVERIFY(!status.error.isEmpty());
        QCOMPARE(readAll(path), QByteArray("the old statement"));
        // Only kept.pdf matches, so no partial file named after it is left in the folder.
        QCOMPARE(QDir(_dir.path()).entryList({"kept.pdf*"}, QDir::Files), QStringList{"kept.pdf"});
        QVERIFY(shownBars(_window.get()).isEmpty());
    }

    void aClosedScreenGetsNoMessage()
    {
        auto *screen = new QWidget(_window.get());
        screen->show();
        _platform.files.answer = _dir.filePath(QStringLiteral("late.csv"));
        _platform.files.gate.holding = true;
        // The held gate keeps the dialog open while the screen is deleted. The file is still
        // written, but no toast is shown.
        QCoro::Task<platform::Status> task = shareFile(screen, QByteArray("a,b"), QStringLiteral("late.csv"));
        delete screen;
        _platform.files.gate.release();
        QVERIFY(test::await(std::move(task)).ok);
        QCOMPARE(readAll(_dir.filePath("late.csv")), QByteArray("a,b"));
        QVERIFY(shownBars(_window.get()).isEmpty());
    }

    void proposedNamesAreBareFileNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("proposed");
        QTest::newRow("plain") << "statement-2025-01.pdf" << "statement-2025-01.pdf";
        // Only the last path part is kept, after either kind of slash.
        QTest::newRow("folders dropped") << "../../etc/passwd" << "passwd";
        QTest::newRow("windows folders dropped") << "C:\\Users\\x\\shop.png" << "shop.png";
        // Each of : " < > ? becomes an underscore.
        QTest::newRow("refused characters") << "Duka: \"Mama\" <1>?.pdf" << "Duka_ _Mama_ _1__.pdf";
        // Trailing dots and blanks are stripped, and a name reduced to nothing becomes "file".
        QTest::newRow("trailing dots and blanks") << "poster. . " << "poster";
        QTest::newRow("nothing left") << ".." << "file";
    }

    void proposedNamesAreBareFileNames()
    {
        QFETCH(QString, name);
        QFETCH(QString, proposed);
        QCOMPARE(safeFileName(name), proposed);
        // shareFile proposes the same cleaned name to the dialog. With no answer preset, nothing
        // is written.
        test::await(shareFile(_window.get(), QByteArray(), name));
        QCOMPARE(_platform.files.lastName, proposed);
    }

    void shareTextCopiesAndSaysWhereToPaste()
    {
        // shareText copies the text to the clipboard and shows one toast saying where to paste it.
        shareText(_window.get(), QStringLiteral("https://velmora.co.tz/pay/abc"));
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("https://velmora.co.tz/pay/abc"));
        const QList<Toast *> bars = shownBars(_window.get());
        QCOMPARE(bars.size(), 1);
        QCOMPARE(bars.first()->message(), QStringLiteral("Copied. Paste it (Ctrl+V) in WhatsApp, an email or anywhere."));
    }
};

QTEST_MAIN(ShareTest)
#include "tst_share.moc"

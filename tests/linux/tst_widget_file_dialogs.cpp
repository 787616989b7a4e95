// WidgetFileDialogs with Qt's own dialog (the offscreen platform has no
// native one): the options the dialog is opened with, answers and cancels,
// and that nothing blocks while it is open.

#include "linux_test_support.h"
#include "platform/linux/widget_file_dialogs.h"
#include "platform/linux/widget_window_control.h"

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QMainWindow>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace velmora;
using velmora::platform_linux::WidgetFileDialogs;
using velmora::platform_linux::WidgetWindowControl;
using namespace velmora::test::linux_platform;

namespace {

// Scans the top-level widgets and returns the first visible QFileDialog, or null if there is none.
// The tests poll it with QTRY_VERIFY because the dialog only shows once the event loop runs. The
// visibility check skips a dialog that was accepted or rejected but is still a hidden top-level
// widget.
QFileDialog *openDialog()
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *dialog = qobject_cast<QFileDialog *>(widget); dialog && dialog->isVisible())
            return dialog;
    }
    return nullptr;
}

// What the dialog's Save or Open button does.
void accept(QFileDialog *dialog)
{
    // Access is checked on the static type QDialog, where accept is public, and virtual dispatch
    // still reaches QFileDialog's override, which is what applies the default suffix.
    static_cast<QDialog *>(dialog)->accept(); // QFileDialog::accept, which is protected there
}

} // namespace

// Each slot gets a fresh, active main window from init, and cleanup rejects any dialog a failed
// slot left open so the next slot's openDialog cannot find it.
class TestWidgetFileDialogs : public QObject {
    Q_OBJECT

private:
    // One temporary folder serves every slot; QTemporaryDir replaces the XXXXXX with unique
    // characters and removes the folder when the test object is destroyed.
    QTemporaryDir _dir{tempBase() + QStringLiteral("/dialogs-XXXXXX")};
    // Held by unique_ptr so windowDestroyedWhileOpen can hand the window to WidgetWindowControl
    // with release().
    std::unique_ptr<QMainWindow> _window;

private slots:
    void initTestCase() { QVERIFY(_dir.isValid()); }
    void init()
    {
        _window = std::make_unique<QMainWindow>();
        _window->show();
        // The dialogs are expected to take this window as their parent, as saveAsWithExtension
        // checks, so each slot waits until the window is active before opening one.
        QApplication::setActiveWindow(_window.get());
        QVERIFY(QTest::qWaitForWindowActive(_window.get()));
    }
    void cleanup()
    {
        if (QFileDialog *dialog = openDialog())
            dialog->reject();
        // In windowDestroyedWhileOpen the pointer was already released, so this reset does nothing
        // there.
        _window.reset();
    }

    void saveAsWithExtension()
    {
        WidgetFileDialogs dialogs;
        Running<std::optional<QString>> answer(
            dialogs.saveAs(QStringLiteral("Hifadhi kama"), QStringLiteral("Risiti 0042.PDF"), QStringLiteral("pdf")));
        QTRY_VERIFY(openDialog());
        QFileDialog *dialog = openDialog();
        QVERIFY(!answer.isDone()); // open, and the event loop runs on
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Hifadhi kama"));
        QCOMPARE(dialog->acceptMode(), QFileDialog::AcceptSave);
        QCOMPARE(dialog->defaultSuffix(), QStringLiteral("pdf"));
        QCOMPARE(dialog->nameFilters(), QStringList{QStringLiteral("*.pdf")});
        QCOMPARE(dialog->parentWidget(), _window.get());
        QCOMPARE(dialog->windowModality(), Qt::WindowModal);
        // The suggested name keeps its upper-case ".PDF" even though the default suffix is lower
        // case.
        QCOMPARE(QFileInfo(dialog->selectedFiles().value(0)).fileName(), QStringLiteral("Risiti 0042.PDF"));

        // A name typed without the extension gets it from the dialog itself.
        dialog->setDirectory(_dir.path());
        // Example: "risiti" has no suffix, so with defaultSuffix "pdf" the accepted path becomes
        // "<dir>/risiti.pdf".
        dialog->selectFile(QStringLiteral("risiti"));
        accept(dialog);
        QVERIFY(answer.wait());
        QCOMPARE(answer.value(), std::optional<QString>(_dir.filePath(QStringLiteral("risiti.pdf"))));
    }

    void saveAsWithoutExtension()
    {
        WidgetFileDialogs dialogs;
        Running<std::optional<QString>> answer(dialogs.saveAs(QStringLiteral("Save as"), QStringLiteral("README"), QString()));
        QTRY_VERIFY(openDialog());
        QFileDialog *dialog = openDialog();
        // An empty extension must give no default suffix and no bare "*." filter.
        QCOMPARE(dialog->defaultSuffix(), QString());
        QVERIFY(!dialog->nameFilters().contains(QStringLiteral("*.")));
        dialog->setDirectory(_dir.path());
        dialog->selectFile(QStringLiteral("notes"));
        accept(dialog);
        QVERIFY(answer.wait());
        // With no default suffix, the typed name "notes" comes back unchanged.
        QCOMPARE(answer.value(), std::optional<QString>(_dir.filePath(QStringLiteral("notes"))));
    }

    void cancelled()
    {
        WidgetFileDialogs dialogs;
        Running<std::optional<QString>> answer(dialogs.saveAs(QStringLiteral("Save as"), QStringLiteral("a.png"), QStringLiteral("png")));
        QTRY_VERIFY(openDialog());
        openDialog()->reject();
        QVERIFY(answer.wait());
        // A cancel is nullopt, which keeps it distinct from any chosen path.
        QCOMPARE(answer.value(), std::nullopt);
    }

    void startsWhereTheLastSaveWent()
    {
        WidgetFileDialogs dialogs;
        // A nested folder with a space and non-ASCII characters checks that the remembered
        // directory survives such names.
        const QString folder = _dir.filePath(QStringLiteral("Velmora Duka/ñ ü 東京"));
        QVERIFY(QDir().mkpath(folder));
        // QPointer turns null if the first dialog is deleted, so the comparison in the second half
        // stays valid either way.
        QPointer<QFileDialog> first;
        {
            Running<std::optional<QString>> answer(dialogs.saveAs(QStringLiteral("Save as"), QStringLiteral("a.csv"), QStringLiteral("csv")));
            QTRY_VERIFY(openDialog());
            first = openDialog();
            openDialog()->setDirectory(folder);
            openDialog()->selectFile(QStringLiteral("statement.csv"));
            accept(openDialog());
            QVERIFY(answer.wait());
            QCOMPARE(answer.value(), std::optional<QString>(folder + QStringLiteral("/statement.csv")));
        }
        // The first Running was scoped so that it has finished before this second request starts.
        Running<std::optional<QString>> again(dialogs.saveAs(QStringLiteral("Save as"), QStringLiteral("b.csv"), QStringLiteral("csv")));
        // The first dialog may not be gone yet; the second is another one.
        QTRY_VERIFY(openDialog() && openDialog() != first);
        // Absolute paths are compared so that differences in how each side writes the path do not
        // matter.
        QCOMPARE(openDialog()->directory().absolutePath(), QDir(folder).absolutePath());
        openDialog()->reject();
        QVERIFY(again.wait());
    }

    void openFile()
    {
        // ExistingFile mode accepts only a file that is really there, so one is written first.
        const QString pdf = _dir.filePath(QStringLiteral("kitambulisho.pdf"));
        QFile file(pdf);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("%PDF-1.4\n");
        file.close();

        WidgetFileDialogs dialogs;
        Running<std::optional<QString>> answer(
            dialogs.openFile(QStringLiteral("Chagua PDF"), {QStringLiteral("PDF (*.pdf)")}));
        QTRY_VERIFY(openDialog());
        QFileDialog *dialog = openDialog();
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Chagua PDF"));
        QCOMPARE(dialog->acceptMode(), QFileDialog::AcceptOpen);
        QCOMPARE(dialog->fileMode(), QFileDialog::ExistingFile);
        QCOMPARE(dialog->nameFilters(), QStringList{QStringLiteral("PDF (*.pdf)")});
        dialog->setDirectory(_dir.path());
        dialog->selectFile(pdf);
        accept(dialog);
        QVERIFY(answer.wait());
        QCOMPARE(answer.value(), std::optional<QString>(pdf));
    }

    void openPictures_data()
    {
        QTest::addColumn<int>("most");
        QTest::addColumn<QFileDialog::FileMode>("mode");
        QTest::addColumn<QStringList>("chosen");
        // Columns: most is the limit passed to openPictures, mode is the file mode the dialog
        // should use, and chosen is the expected answer.
        QTest::newRow("one") << 1 << QFileDialog::ExistingFile << QStringList{"one.jpg"};
        // Three names are typed but most is 2, so only the first two come back, in the order they
        // were typed.
        QTest::newRow("several, held to the count") << 2 << QFileDialog::ExistingFiles
                                                    << QStringList{"one.jpg", "PHOTO.JPG"};
    }
    void openPictures()
    {
        QFETCH(int, most);
        QFETCH(QFileDialog::FileMode, mode);
        QFETCH(QStringList, chosen);
        const QString folder = _dir.filePath(QStringLiteral("Picha"));
        QVERIFY(QDir().mkpath(folder));
        // Empty files are enough; three.png exists so it can be typed and then dropped by the
        // limit.
        for (const char *name : {"one.jpg", "PHOTO.JPG", "three.png"}) {
            QFile file(folder + QLatin1Char('/') + QLatin1String(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }

        WidgetFileDialogs dialogs;
        Running<QStringList> answer(dialogs.openPictures(QStringLiteral("Chagua picha"), most));
        QTRY_VERIFY(openDialog());
        // QPointer keeps the later check against the second dialog safe if this one has been
        // deleted by then.
        QPointer<QFileDialog> dialog = openDialog();
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Chagua picha"));
        QCOMPARE(dialog->acceptMode(), QFileDialog::AcceptOpen);
        QCOMPARE(dialog->fileMode(), mode);
        QCOMPARE(dialog->windowModality(), Qt::WindowModal);
        const QString filter = dialog->nameFilters().value(0);
        // Only the label and two patterns are checked, so the full pattern list may vary;
        // qPrintable shows the filter if the check fails.
        QVERIFY2(filter.startsWith(QLatin1String("Chagua picha (")) && filter.contains(QLatin1String("*.jpg"))
                     && filter.contains(QLatin1String("*.png")),
                 qPrintable(filter));
        dialog->setDirectory(folder);
        // Typing into the dialog's name field stands in for the user; quoted names separated by
        // spaces are how QFileDialog takes several files in ExistingFiles mode.
        dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))
            ->setText(most > 1 ? QStringLiteral("\"one.jpg\" \"PHOTO.JPG\" \"three.png\"") : QStringLiteral("one.jpg"));
        accept(dialog);
        QVERIFY(answer.wait());
        QStringList expected;
        for (const QString &name : chosen)
            expected << folder + QLatin1Char('/') + name;
        // For the second row this is folder/one.jpg then folder/PHOTO.JPG; the upper-case
        // extension is kept, and three.png is cut by the limit.
        QCOMPARE(answer.value(), expected);

        // The next pick starts where these came from; a cancel gives nothing.
        Running<QStringList> again(dialogs.openPictures(QStringLiteral("Chagua picha"), most));
        QTRY_VERIFY(openDialog() && openDialog() != dialog);
        QCOMPARE(openDialog()->directory().absolutePath(), QDir(folder).absolutePath());
        openDialog()->reject();
        QVERIFY(again.wait());
        // For pictures a cancel is an empty list, not a nullopt.
        QCOMPARE(again.value(), QStringList());
    }

    void windowDestroyedWhileOpen()
    {
        WidgetFileDialogs dialogs;
        // After release, _window is null and the window belongs to control.
        WidgetWindowControl control(_window.release());
        Running<std::optional<QString>> answer(dialogs.saveAs(QStringLiteral("Save as"), QStringLiteral("a.png"), QStringLiteral("png")));
        QTRY_VERIFY(openDialog());
        control.destroy(); // the member quits from the tray while the dialog is open
        QVERIFY(answer.wait());
        // Destroying the parent under an open dialog ends the request like a cancel.
        QCOMPARE(answer.value(), std::nullopt);
    }

    void servicesGoneWhileOpen()
    {
        auto dialogs = std::make_unique<WidgetFileDialogs>();
        Running<std::optional<QString>> answer(dialogs->saveAs(QStringLiteral("Save as"), QStringLiteral("a.png"), QStringLiteral("png")));
        QTRY_VERIFY(openDialog());
        // The services object is destroyed while its dialog stays open; accepting the dialog
        // afterwards must still deliver the path.
        dialogs.reset();
        openDialog()->setDirectory(_dir.path());
        openDialog()->selectFile(QStringLiteral("late.png"));
        accept(openDialog());
        QVERIFY(answer.wait());
        QCOMPARE(answer.value(), std::optional<QString>(_dir.filePath(QStringLiteral("late.png"))));
    }
};

// QTEST_MAIN builds the application and runs every private slot; the .moc include is needed
// because Q_OBJECT is declared in this .cpp.
QTEST_MAIN(TestWidgetFileDialogs)
#include "tst_widget_file_dialogs.moc"

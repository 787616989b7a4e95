#include "support/await.h"
#include "ui/common/dialogs.h"

#include <QDialog>
#include <QPointer>
#include <QTest>

#include <memory>

using namespace velmora;

class DialogsTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QWidget> _window;
    QWidget *_context = nullptr;

private slots:
    void init()
    {
        _window = std::make_unique<QWidget>();
        _window->resize(1200, 800);
        _context = new QWidget(_window.get());
        _window->show();
        QVERIFY(QTest::qWaitForWindowExposed(_window.get()));
    }

    void cleanup() { _window.reset(); }

    void openDialogYieldsTheDialogsCode_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("code");
        QTest::newRow("done(7)") << "done" << 7;
        QTest::newRow("accepted") << "accept" << int(QDialog::Accepted);
        QTest::newRow("rejected") << "reject" << int(QDialog::Rejected);
        QTest::newRow("deleted unfinished") << "delete" << int(QDialog::Rejected);
    }

    void openDialogYieldsTheDialogsCode()
    {
        QFETCH(QString, how);
        QFETCH(int, code);
        auto *dialog = new QDialog;
        const QPointer<QDialog> guard = dialog;
        QCoro::Task<int> task = openDialog(dialog, _context);
        QCOMPARE(dialog->parentWidget(), _window.get());
        QVERIFY(dialog->isWindow() && dialog->isVisible());
        QCOMPARE(dialog->windowModality(), Qt::WindowModal);

        if (how == QLatin1String("done"))
            dialog->done(code);
        else if (how == QLatin1String("accept"))
            dialog->accept();
        else if (how == QLatin1String("reject"))
            dialog->reject();
        else
            delete dialog;
        QVERIFY(!task.isReady());
        QCOMPARE(test::await(std::move(task)), code);
        QTRY_VERIFY(!guard); // released on close
    }

    void nothingOpensWithoutAWindow()
    {
        auto *dialog = new QDialog;
        const QPointer<QDialog> guard = dialog;
        QCoro::Task<int> task = openDialog(dialog, nullptr);
        QVERIFY(task.isReady());
        QVERIFY(!guard);
        QCOMPARE(test::await(std::move(task)), int(QDialog::Rejected));
    }
};

QTEST_MAIN(DialogsTest)
#include "tst_dialogs.moc"

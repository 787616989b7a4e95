/*
 * Tests pickPictures, pictureCopy and readPicture against a FakePlatform installed through
 * setServices for the whole run. The fake's files service returns preset paths, keeps a journal of
 * calls and can be held by a gate. Source pictures are written into a temporary directory with
 * QImageWriter, and pictureCopy is checked to produce a JPEG no wider than asked, parented to an
 * owner QObject whose destruction deletes it. Picking skips files that do not decode, keeps the
 * chosen order and stops at the asked count. It gives an empty list when cancelled or when the
 * owner goes away before the dialog answers.
 */
#include "support/await.h"
#include "support/fakes.h"
#include "ui/common/picture_picker.h"
#include "ui/common/services.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <optional>

using namespace velmora;

namespace {

// A picture file of `size` in `format`: blue, with a transparent left half
// when the format keeps transparency.
QString writePicture(const QString &path, QSize size, const char *format)
{
    // ARGB32 lets the PNG variant hold a transparent half.
    QImage image(size, QImage::Format_ARGB32);
    image.fill(QColor(0x1a, 0x7a, 0xb5));
    if (QByteArray(format) == "png") {
        QPainter painter(&image);
        // Source mode writes transparent pixels as they are; the default blending over the blue
        // fill would leave the blue unchanged.
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.fillRect(QRect(0, 0, size.width() / 2, size.height()), Qt::transparent);
    }
    QImageWriter writer(path, format);
    // An empty string signals a failed write, which callers check with isEmpty.
    return writer.write(image) ? path : QString();
}

} // namespace

class PicturePickerTest : public QObject {
    Q_OBJECT

    QTemporaryDir _dir;
    test::FakePlatform _platform;

    QString file(const char *name) const { return _dir.filePath(QLatin1String(name)); }

private slots:
    void initTestCase()
    {
        QVERIFY(_dir.isValid());
        // Points the code under test at the fake for the whole run; cleanupTestCase sets it back
        // to null.
        setServices(&_platform.services);
    }
    void cleanupTestCase() { setServices(nullptr); }
    void init()
    {
        // The journal and the preset picture list are cleared before each test so earlier picks
        // cannot leak in.
        _platform.journal.clear();
        _platform.files.pictures.clear();
    }

    void copiesAreJpegsAtMostTheAskedWidth_data()
    {
        QTest::addColumn<QSize>("source");
        QTest::addColumn<QByteArray>("format");
        QTest::addColumn<int>("width");
        QTest::addColumn<QSize>("copy");
        QTest::newRow("a 4000-px photo") << QSize(4000, 3000) << QByteArray("jpeg") << 1600 << QSize(1600, 1200);
        // Expected sizes keep the aspect ratio with the width capped and the height rounded: 3000
        // x 4000 at 1600 wide gives 2133.3, so 2133, and 2400 x 1000 at 2200 wide gives 916.7, so
        // 917.
        QTest::newRow("a tall photo") << QSize(3000, 4000) << QByteArray("jpeg") << 1600 << QSize(1600, 2133);
        QTest::newRow("narrower than asked keeps its size") << QSize(800, 600) << QByteArray("jpeg") << 1600
                                                            << QSize(800, 600);
        QTest::newRow("a png") << QSize(2400, 1000) << QByteArray("png") << 2200 << QSize(2200, 917);
    }
    void copiesAreJpegsAtMostTheAskedWidth()
    {
        QFETCH(QSize, source);
        QFETCH(QByteArray, format);
        QFETCH(int, width);
        QFETCH(QSize, copy);
        // The source's extension follows its format, while the copy is checked for a .jpg name and
        // JPEG content in every row.
        const QString path = writePicture(file("source.") + QString::fromLatin1(format), source, format.constData());
        QVERIFY(!path.isEmpty());
        QObject owner;
        const QString made = pictureCopy(path, width, 85, &owner);
        QVERIFY(!made.isEmpty());
        QVERIFY(made.endsWith(QLatin1String(".jpg")));
        QImageReader reader(made);
        QCOMPARE(reader.format(), QByteArray("jpeg"));
        const QImage image = reader.read();
        QCOMPARE(image.size(), copy);
        // Transparency turns white, not black.
        if (format == "png")
            QVERIFY(qGray(image.pixel(4, image.height() / 2)) > 240);
    }

    void theCopyGoesWithItsOwner()
    {
        const QString path = writePicture(file("mine.jpg"), QSize(100, 80), "jpeg");
        auto owner = std::make_unique<QObject>();
        const QString made = pictureCopy(path, 1600, 85, owner.get());
        QVERIFY(QFileInfo::exists(made));
        owner.reset();
        // Destroying the owner removes the copy from disk, so a copy lives exactly as long as the
        // object passed in.
        QVERIFY(!QFileInfo::exists(made));
        QVERIFY(QFileInfo::exists(path)); // the member's own file stays
    }

    void aFileThatIsNoPictureGivesNothing_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("text named .jpg") << QByteArray("not a picture at all");
        QTest::newRow("empty") << QByteArray();
        // Rows cover wrong content under a picture extension, a zero-byte file and a truncated
        // header.
        QTest::newRow("a cut-off jpeg header") << QByteArray::fromHex("ffd8ffe000104a464946");
    }
    void aFileThatIsNoPictureGivesNothing()
    {
        QFETCH(QByteArray, bytes);
        QFile bad(file("bad.jpg"));
        QVERIFY(bad.open(QIODevice::WriteOnly));
        bad.write(bytes);
        bad.close();
        QObject owner;
        QCOMPARE(pictureCopy(bad.fileName(), 1600, 85, &owner), QString());
        // A failed copy must leave no child object on the owner, which is where a made copy would
        // be attached.
        QVERIFY(owner.children().isEmpty()); // no temporary file left behind
        QVERIFY(readPicture(bad.fileName(), 600).isNull());
    }

    void thePickerGivesCopiesInTheOrderChosen()
    {
        const QString big = writePicture(file("big.jpg"), QSize(4000, 3000), "jpeg");
        const QString small = writePicture(file("small.png"), QSize(300, 200), "png");
        QFile text(file("notes.png"));
        QVERIFY(text.open(QIODevice::WriteOnly));
        text.write("hello");
        text.close();
        // The middle entry is text named .png. It must be skipped while the other two keep their
        // order.
        _platform.files.pictures = {big, text.fileName(), small};

        QObject owner;
        const QStringList copies = test::await(pickPictures(&owner, 10, 1600, 85));
        // The journal records one dialog call with the asked maximum of 10.
        QCOMPARE(_platform.journal.entries, QStringList{"files.pictures 10"});
        QCOMPARE(_platform.files.lastTitle, QStringLiteral("Chagua picha"));
        QCOMPARE(copies.size(), 2);
        // The 4000 x 3000 photo is scaled to 1600 x 1200; the 300 x 200 one is already narrower
        // and keeps its size.
        QCOMPARE(QImageReader(copies.at(0)).size(), QSize(1600, 1200));
        QCOMPARE(QImageReader(copies.at(1)).size(), QSize(300, 200));
    }

    void moreThanAskedForAreLeftOut()
    {
        const QString one = writePicture(file("one.jpg"), QSize(40, 30), "jpeg");
        const QString two = writePicture(file("two.jpg"), QSize(50, 30), "jpeg");
        _platform.files.pictures = {one, two};
        QObject owner;
        // Asking for 1 with two files preset keeps only the first, told apart by its 40 x 30 size.
        const QStringList copies = test::await(pickPictures(&owner, 1, 1600, 85));
        QCOMPARE(copies.size(), 1);
        QCOMPARE(QImageReader(copies.at(0)).size(), QSize(40, 30));
    }

    void cancelledOrOwnerGoneGivesNothing()
    {
        QObject owner;
        // With no preset pictures the dialog chooses nothing, and the picker answers with an empty
        // list.
        QCOMPARE(test::await(pickPictures(&owner, 1, 1600, 85)), QStringList());

        // The page closes while the dialog is still open: no copy is made for it.
        _platform.files.pictures = {writePicture(file("late.jpg"), QSize(40, 30), "jpeg")};
        // Holding the gate keeps the fake dialog from answering until release, leaving room to
        // destroy the owner first.
        _platform.files.gate.holding = true;
        auto gone = std::make_unique<QObject>();
        std::optional<QStringList> answer;
        // keep stores the task's result in answer once it finishes, which QTRY_VERIFY then waits
        // for.
        QCoro::Task<> running = test::keep(pickPictures(gone.get(), 1, 1600, 85), &answer);
        gone.reset();
        _platform.files.gate.release();
        QTRY_VERIFY(answer.has_value());
        // A picture was chosen, but the owner's loss still yields an empty list.
        QCOMPARE(*answer, QStringList());
    }
};

QTEST_MAIN(PicturePickerTest)
#include "tst_picture_picker.moc"

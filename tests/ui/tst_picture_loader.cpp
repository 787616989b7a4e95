/*
 * Drives loadPicture and PictureBox against a local HTTP service that ScreenFixture starts once
 * per run. Canned replies are set per path with reply(), and received requests are read back with
 * sent() or service.requests(). Each test gets a fresh fixture from init and cleanup, registers
 * the replies it needs, then awaits the loader's task or polls the box state. The cases cover
 * which headers a fetch carries, the size a picture is decoded to, links refused before any
 * request, failures that give a null image, and a box that changes address or is deleted mid-load.
 */
#include "support/await.h"
#include "support/pictures.h"
#include "support/screen_fixture.h"
#include "ui/common/picture_loader.h"

#include <QTest>

#include <chrono>
#include <optional>

using namespace velmora;
using namespace std::chrono_literals;
using velmora::test::ScreenFixture;

namespace {

// A PNG of `size`, padded with zero bytes after its end to `bytes` when asked
// (the reader stops at the picture's end, so the padding only adds weight).
std::string png(QSize size, qint64 bytes = 0)
{
    QByteArray data = test::pictureBytes(size);
    // With the default bytes of 0, or any value not above the encoded size, the data is returned
    // exactly as encoded.
    if (bytes > data.size())
        data.append(QByteArray(bytes - data.size(), '\0'));
    return data.toStdString();
}

// Builds a canned reply served as image/png. A nonzero delay holds the answer back, which lets the
// ordering and deletion tests make a later request finish first.
local::Reply picture(std::string body, std::chrono::milliseconds delay = {})
{
    local::Reply reply;
    reply.body = std::move(body);
    reply.contentType = "image/png";
    reply.delay = delay;
    return reply;
}

} // namespace

class PictureLoaderTest : public QObject {
    Q_OBJECT

    ScreenFixture _f;

    // Paths are given without a leading slash and appended directly to the service's base address.
    QString address(const char *path) const { return QString::fromStdString(_f.service.baseUrl()) + QLatin1String(path); }

private slots:
    // The service starts once for the whole run, while init and cleanup reset the fixture around
    // each test.
    void initTestCase() { QVERIFY(_f.startService()); }
    void init() { _f.setUp(); }
    void cleanup() { _f.tearDown(); }

    void aPlainGetWithoutTheServiceHeaders()
    {
        _f.reply("GET", "/pictures/sukari.png", picture(png(QSize(300, 200))));
        // A picture fetch must reach the service exactly once and carry none of the service's
        // identifying headers or cookies.
        const QImage image = test::await(loadPicture(address("pictures/sukari.png")));
        QCOMPARE(image.size(), QSize(300, 200));
        const auto sent = _f.sent("GET", "/pictures/sukari.png");
        QCOMPARE(sent.size(), std::size_t(1));
        for (const char *header : {"X-Velmora-Token", "X-Velmora-Lang", "X-Velmora-Device", "Cookie"})
            QVERIFY2(!sent.front().header(header), header);
        // A missing Accept header passes through value_or as an empty value.
        QVERIFY(sent.front().header("Accept").value_or("") != "application/json");
    }

    void decodedJustLargeEnoughToCover()
    {
        // Scaled to cover 56 x 56 while keeping its 2:1 shape, the picture needs 112 x 56. Scaling
        // by width would give 56 x 28, which falls short in height.
        _f.reply("GET", "/pictures/big.png", picture(png(QSize(2000, 1000))));
        // 56 x 56 is covered by 112 x 56: the height decides.
        QCOMPARE(test::await(loadPicture(address("pictures/big.png"), QSize(56, 56))).size(), QSize(112, 56));
    }

    void onlyWebAddressesWithAHostAreRead_data()
    {
        QTest::addColumn<QString>("link");
        QString base = QString::fromStdString(_f.service.baseUrl());
        QTest::newRow("a local file") << QStringLiteral("file:///etc/hosts");
        // Replaces the first four characters of the base address, its http scheme, with ftp,
        // keeping the same host and port.
        QTest::newRow("ftp") << base.replace(0, 4, QStringLiteral("ftp")) + QStringLiteral("pictures/a.png");
        QTest::newRow("no host") << QStringLiteral("http:///pictures/a.png");
        QTest::newRow("a data address") << QStringLiteral("data:image/png;base64,iVBORw0KGgo=");
        QTest::newRow("no scheme") << QStringLiteral("127.0.0.1/pictures/a.png");
        QTest::newRow("empty") << QString();
    }
    void onlyWebAddressesWithAHostAreRead()
    {
        QFETCH(QString, link);
        QVERIFY(test::await(loadPicture(link)).isNull());
        // Refused links must fail before any network use, so the service logs no request at all.
        QVERIFY(_f.service.requests().empty());
    }

    void whatGivesNoPicture_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("8 MiB exactly is read") << 0;
        QTest::newRow("one byte over 8 MiB") << 1;
        QTest::newRow("not found") << 2;
        QTest::newRow("not a picture") << 3;
        QTest::newRow("the connection dropped") << 4;
    }
    void whatGivesNoPicture()
    {
        QFETCH(int, kind);
        // Every row except row 1 pads to exactly kPictureBytes, so the limit is inclusive; row 1
        // goes one byte past it.
        local::Reply reply = picture(png(QSize(20, 10), kind == 1 ? kPictureBytes + 1 : kPictureBytes));
        if (kind == 2)
            reply.status = 404;
        if (kind == 3)
            reply.body = "<html>no</html>";
        // drop replaces the whole reply, so the connection ends with no answer.
        if (kind == 4)
            reply = local::Reply::drop();
        _f.reply("GET", "/pictures/p.png", reply);
        const QImage image = test::await(loadPicture(address("pictures/p.png")));
        // Only row 0 yields an image. The other rows give a null QImage rather than an error.
        QCOMPARE(image.isNull(), kind != 0);
        QCOMPARE(_f.sent("GET", "/pictures/p.png").size(), std::size_t(1)); // never asked twice
    }

    void theBoxShowsTheLatestAddress()
    {
        // slow is held 400 ms while fast answers at once, so the reply asked for second arrives
        // first.
        _f.reply("GET", "/pictures/slow.png", picture(png(QSize(10, 10)), 400ms));
        _f.reply("GET", "/pictures/fast.png", picture(png(QSize(30, 20))));
        PictureBox box(QSize(56, 56), 10, QStringLiteral("image"), 24);
        box.showAddress(address("pictures/slow.png"));
        // The box is already loading when showAddress returns, before any reply.
        QCOMPARE(box.state(), PictureBox::State::loading);
        box.showAddress(address("pictures/fast.png"));
        QTRY_COMPARE(box.state(), PictureBox::State::shown);
        // settle lets the delayed slow reply arrive before the check that it did not replace the
        // shown image.
        _f.settle();
        QCOMPARE(box.image().size(), QSize(30, 20)); // the slow answer came later and was dropped

        _f.reply("GET", "/pictures/gone.png", "{}", 404);
        box.showAddress(address("pictures/gone.png"));
        QTRY_COMPARE(box.state(), PictureBox::State::broken);
        // An empty address clears the box to empty at once.
        box.showAddress(QString());
        QCOMPARE(box.state(), PictureBox::State::empty);
    }

    void aBoxClosedWhileItsPictureLoads()
    {
        _f.reply("GET", "/pictures/slow.png", picture(png(QSize(10, 10)), 300ms));
        auto *box = new PictureBox(QSize(56, 56), 10, QStringLiteral("image"), 24);
        box->showAddress(address("pictures/slow.png"));
        // The box is deleted while its request is still in flight; the test passes if settle then
        // completes without a crash.
        delete box;
        _f.settle(); // the answer finds nothing to touch
    }
};

QTEST_MAIN(PictureLoaderTest)
#include "tst_picture_loader.moc"

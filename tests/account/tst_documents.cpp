/*
 * Tests the documents screen, its item cards and the upload sheet against replies scripted on the
 * local service. initTestCase writes a 640×480 PNG and a tiny PDF to a temporary directory once;
 * the platform's file pickers are faked through _f.platform->files, whose `answer` is the PDF
 * pick, `pictures` the gallery pick and `lastMost` the limit the sheet asked for. A test opens the
 * screen with a documents() reply, opens an item's sheet with sheetOf, picks files, presses send
 * through sent(), then checks the recorded multipart request with partsOf. cleanup closes overlays
 * before teardown, so a sheet left open does not reach the next test.
 */
#include "account/documents_screen.h"
#include "account/upload_sheet.h"
#include "core/formats.h"
#include "core/writes.h"
#include "support/member_input.h"
#include "support/screen_fixture.h"
#include "ui/common/form_save.h"
#include "ui/common/overlays.h"
#include "ui/common/pages.h"
#include "ui/common/pill.h"
#include "ui/common/sheet.h"
#include "ui/common/text_field.h"
#include "ui/common/toast.h"
#include "ui/common/ui_text.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <chrono>

using namespace velmora;
using namespace std::chrono_literals;
using velmora::test::ScreenFixture;

namespace {

// Path of the documents list; each load and each reload shows up as a GET here.
const std::string list = "documents";
const std::string upload = "documents/upload";

// Compact JSON text of a reply object.
QString json(const QJsonObject &object)
{
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

// Top-level keys in `more` are added after the base and replace any of the same name, e.g.
// {"personal", true} or {"max_mb", 12.7}.
QString documents(const QList<QJsonObject> &items, const QJsonObject &more = {})
{
    QJsonArray array;
    for (const QJsonObject &item : items)
        array.append(item);
    QJsonObject reply{{"success", true}, {"items", array}, {"kyc_status", "pending"}, {"kyc_label", "Under review"}};
    for (auto it = more.begin(); it != more.end(); ++it)
        reply.insert(it.key(), it.value());
    return json(reply);
}

// single is one required file with a PDF button; several is "multiple", so a gallery pick may take
// up to 10 pictures and two or more go as "document[]"; nationalId has a hint shown in its sheet.
const QJsonObject single{{"type", "licence"}, {"label", "Business licence"}, {"can_upload", true}, {"required", true}};
const QJsonObject several{{"type", "director_ids"}, {"label", "Directors' IDs"}, {"can_upload", true}, {"multiple", true}};
const QJsonObject nationalId{{"type", "nida"}, {"label", "National ID"}, {"can_upload", true}, {"hint", "20 digits"}};

// What was sent: each part as "name=text" for a field, "name<file" for a file.
QStringList partsOf(const local::Request &request)
{
    // A file part is written with only its extension, from the last dot: "Scan.PDF" gives
    // "document<.PDF".
    QStringList out;
    for (const local::Part &part : request.parts)
        out << QString::fromStdString(part.filename.empty() ? part.name + "=" + part.content
                                                            : part.name + "<" + part.filename.substr(part.filename.rfind('.')));
    return out;
}

} // namespace

class TestDocuments : public QObject {
    Q_OBJECT

    ScreenFixture _f;
    // Holds the files made in initTestCase for the whole run.
    QTemporaryDir _dir;
    QString _photo, _pdf;
    QPointer<DocumentsScreen> _screen;

    // Scripts the list reply before opening, since the screen loads it as it opens.
    void open(const QString &reply)
    {
        _f.reply("GET", list, reply);
        _screen = _f.open(new DocumentsScreen);
    }
    // The first widget whose "docType" property equals the item's type, or nullptr when none does.
    QWidget *card(const QString &type) const
    {
        for (QWidget *each : _screen->findChildren<QWidget *>())
            if (each->property("docType").toString() == type)
                return each;
        return nullptr;
    }
    // Opens the sheet of the item `type`.
    UploadSheet *sheetOf(const QString &type)
    {
        _f.child<QPushButton>(card(type), "upload")->click();
        // QTRY macros return on failure, which needs a void function; the lambda gives them one
        // inside a function that returns a pointer.
        [&] { QTRY_VERIFY_WITH_TIMEOUT(_f.window()->findChild<UploadSheet *>(), 5000); }();
        return _f.window()->findChild<UploadSheet *>();
    }
    void pickPdf(UploadSheet *sheet)
    {
        // The path the fake file picker hands back when the PDF button is pressed.
        _f.platform->files.answer = _pdf;
        _f.child<QPushButton>(sheet, "pdf")->click();
        QTRY_COMPARE(sheet->files(), QStringList{_pdf});
    }
    // Presses upload and waits for the request.
    local::Request sent(UploadSheet *sheet)
    {
        // Counting first lets several uploads in one test each wait for their own new request.
        const std::size_t before = _f.sent("POST", upload).size();
        _f.child<QPushButton>(sheet, "send")->click();
        [&] { QTRY_COMPARE(_f.sent("POST", upload).size(), before + 1); }();
        return _f.sent("POST", upload).back();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(_f.startService());
        // The width 640 is checked later to see that a picked picture keeps its size.
        QImage picture(640, 480, QImage::Format_RGB32);
        picture.fill(Qt::darkCyan);
        _photo = _dir.filePath(QStringLiteral("id.png"));
        QVERIFY(picture.save(_photo));
        // An upper-case extension, which partsOf shows is sent as ".PDF".
        _pdf = _dir.filePath(QStringLiteral("Scan.PDF"));
        QFile pdf(_pdf);
        QVERIFY(pdf.open(QIODevice::WriteOnly));
        pdf.write("%PDF-1.4\n%%EOF\n");
    }
    void init()
    {
        _f.setUp();
        _f.signIn({QStringLiteral("documents")});
    }
    void cleanup()
    {
        // Overlays go first, so no sheet outlives the screen torn down after it.
        closeOverlays(_f.window());
        _f.tearDown();
    }

    void theItemCards_data()
    {
        QTest::addColumn<QJsonObject>("item");
        QTest::addColumn<bool>("personal");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QColor>("chip");
        QTest::addColumn<QString>("button"); // none when empty
        QTest::addColumn<QString>("refusal");
        // Without status the card counts as missing; not being required adds "(optional)" to the
        // title.
        QTest::newRow("no status counts as missing")
            << QJsonObject{{"type", "a"}, {"label", "Licence"}, {"can_upload", true}} << false << "Licence (optional)"
            << QColor::fromRgb(0xFFB7791F) << "Upload" << "";
        // Pending shows no Upload button even though can_upload is true.
        QTest::newRow("pending never uploads")
            << QJsonObject{{"type", "a"}, {"label", "TIN"}, {"status", "pending"}, {"can_upload", true}, {"required", true}}
            << false << "TIN" << QColor::fromRgb(0xFF1A7AB5) << "" << "";
        // "required" as the string "true" does not count, so the title is optional; a rejected
        // card shows its note as the refusal.
        QTest::newRow("rejected with its reason")
            << QJsonObject{{"type", "a"}, {"label", "BRELA"}, {"status", "rejected"}, {"note", "Blurred"}, {"can_upload", true},
                           {"required", "true"}}
            << false << "BRELA (optional)" << QColor::fromRgb(0xFFC0392B) << "Upload again" << "Why it was refused: Blurred";
        // A personal account marks nothing optional, even with required false; approved without
        // can_upload has no button.
        QTest::newRow("personal: nothing optional")
            << QJsonObject{{"type", "a"}, {"label", "Passport"}, {"status", "approved"}, {"required", false}} << true
            << "Passport" << QColor::fromRgb(0xFF177D48) << "" << "";
        // An unknown status shares missing's colour but offers "Upload again".
        QTest::newRow("another status")
            << QJsonObject{{"type", "a"}, {"label", "Letter"}, {"status", "expired"}, {"can_upload", true}, {"required", true}}
            << false << "Letter" << QColor::fromRgb(0xFFB7791F) << "Upload again" << "";
    }
    void theItemCards()
    {
        QFETCH(QJsonObject, item);
        QFETCH(bool, personal);
        QFETCH(QString, title);
        QFETCH(QColor, chip);
        QFETCH(QString, button);
        QFETCH(QString, refusal);
        open(documents({item}, {{"personal", personal}}));
        QWidget *shown = card(QStringLiteral("a"));
        QCOMPARE(_f.child<QLabel>(shown, "title")->text(), title);
        QCOMPARE(_f.child<Pill>(shown, "status")->color(), chip);
        auto *upload = shown->findChild<QPushButton *>(QStringLiteral("upload"));
        // No button compares as "", matching the rows that have none.
        QCOMPARE(upload ? upload->text() : QString(), button);
        auto *reason = shown->findChild<QLabel *>(QStringLiteral("refusal"));
        QCOMPARE(reason ? reason->text() : QString(), refusal);
    }

    void theDetailsLine()
    {
        // An id number and an upload time make "number · time"; the time alone makes no details
        // line.
        open(documents({{{"type", "a"}, {"label", "ID"}, {"id_number", "AB12"}, {"uploaded_at", "2026-01-05T10:00:00+03:00"}},
                        {{"type", "b"}, {"label", "Bank"}, {"uploaded_at", "2026-01-05T10:00:00+03:00"}}}));
        // The expected time comes from when() itself, so the test does not fix the date format.
        QCOMPARE(_f.child<QLabel>(card("a"), "details")->text(), QStringLiteral("AB12 · ") + when(QStringLiteral("en"), QStringLiteral("2026-01-05T10:00:00+03:00")));
        QVERIFY(!card("b")->findChild<QLabel *>(QStringLiteral("details")));
    }

    void theTitleAndStateByAccount_data()
    {
        QTest::addColumn<bool>("personal");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("help");
        QTest::newRow("personal") << true << "My ID" << "Once one ID is approved, you can withdraw money.";
        QTest::newRow("business") << false << "Documents" << "Registered as: Private company";
    }
    void theTitleAndStateByAccount()
    {
        QFETCH(bool, personal);
        QFETCH(QString, title);
        QFETCH(QString, help);
        // commissioner is true only for the business row, so the note shows only there.
        open(documents({}, {{"personal", personal}, {"registered_as", "Private company"}, {"commissioner", !personal}}));
        QCOMPARE(_f.child<QLabel>(_screen, "appBarTitle")->text(), title);
        QCOMPARE(_f.child<QLabel>(_screen, "kycLabel")->text(), QStringLiteral("Under review"));
        QCOMPARE(_f.child<QLabel>(_screen, "stateHelp")->text(), help);
        QCOMPARE(_f.child<QWidget>(_screen, "commissionerNote")->isVisible(), !personal);
    }

    // The field names and order of each kind of upload.
    void theUploadParts_data()
    {
        QTest::addColumn<QJsonObject>("item");
        QTest::addColumn<bool>("personal");
        QTest::addColumn<int>("pictures"); // 0: one PDF
        QTest::addColumn<QStringList>("parts");
        // Personal items send id_type and id_number; " ab 12 " typed is sent trimmed and
        // upper-cased as "AB 12", and the PNG goes as ".jpg".
        QTest::newRow("identity, one picture")
            << nationalId << true << 1 << QStringList{"id_type=nida", "id_number=AB 12", "photo<.jpg"};
        QTest::newRow("identity, several pictures")
            << QJsonObject{{"type", "voter"}, {"label", "Voter"}, {"can_upload", true}, {"multiple", true}} << true << 2
            << QStringList{"id_type=voter", "id_number=AB 12", "photo<.jpg", "photo<.jpg"};
        // Business items send document_type, then "document" for one file and "document[]" for
        // each of two or more.
        QTest::newRow("one picture") << single << false << 1 << QStringList{"document_type=licence", "document<.jpg"};
        QTest::newRow("two pictures of a multiple item")
            << several << false << 2 << QStringList{"document_type=director_ids", "document[]<.jpg", "document[]<.jpg"};
        QTest::newRow("one picture of a multiple item")
            << several << false << 1 << QStringList{"document_type=director_ids", "document<.jpg"};
        QTest::newRow("one PDF") << single << false << 0 << QStringList{"document_type=licence", "document<.PDF"};
    }
    void theUploadParts()
    {
        QFETCH(QJsonObject, item);
        QFETCH(bool, personal);
        QFETCH(int, pictures);
        QFETCH(QStringList, parts);
        open(documents({item}, {{"personal", personal}}));
        UploadSheet *sheet = sheetOf(fieldOf(item));
        // Only an item that is not multiple offers a PDF.
        QCOMPARE(bool(sheet->findChild<QPushButton *>(QStringLiteral("pdf"))), !item.value("multiple").toBool());
        // Only identity sheets have an id number field; elsewhere nothing is typed.
        if (auto *number = sheet->findChild<TextField *>(QStringLiteral("idNumber")))
            QTest::keyClicks(number->edit(), QStringLiteral(" ab 12 "));
        if (pictures == 0) {
            pickPdf(sheet);
        } else {
            // The same photo path repeated `pictures` times.
            _f.platform->files.pictures = QStringList(pictures, _photo);
            _f.child<QPushButton>(sheet, "gallery")->click();
            QTRY_COMPARE(sheet->files().size(), pictures);
            // A multiple item asks the picker for at most 10 pictures, any other item for 1.
            QCOMPARE(_f.platform->files.lastMost, item.value("multiple").toBool() ? 10 : 1);
            QCOMPARE(QImage(sheet->files().first()).width(), 640);
        }
        _f.reply("POST", upload, R"({"success":true,"message":"Received."})");
        // A successful upload reads "app/me", so it is scripted too.
        _f.reply("GET", "app/me", R"({"success":true,"user":{"first_name":"Neema","can":{"documents":true}}})");
        QCOMPARE(partsOf(sent(sheet)), parts);
    }

    // A single item holds one file: a picture replaces a PDF and the other way round.
    void aPickReplacesTheSingleFile()
    {
        open(documents({single}));
        UploadSheet *sheet = sheetOf(QStringLiteral("licence"));
        pickPdf(sheet);
        _f.platform->files.pictures = {_photo};
        _f.child<QPushButton>(sheet, "gallery")->click();
        // The picture replaces the PDF rather than joining it, and what the sheet keeps is a .jpg
        // copy of the PNG.
        QTRY_VERIFY(sheet->files() != QStringList{_pdf});
        QCOMPARE(sheet->files().size(), 1);
        const QString copy = sheet->files().first();
        QVERIFY(copy.endsWith(QLatin1String(".jpg")));
        // A PDF picked again replaces the copy, yet the copy stays on disk until the sheet closes.
        pickPdf(sheet);
        // The copies go with the sheet.
        QVERIFY(QFile::exists(copy));
        closeOverlays(_f.window());
        QTRY_VERIFY(!QFile::exists(copy));
    }

    // Picks of a multiple item append, also past ten; a cancelled pick changes nothing.
    void picksOfAMultipleItemAppend()
    {
        open(documents({several}));
        UploadSheet *sheet = sheetOf(QStringLiteral("director_ids"));
        // 10 and then 1 make 11: each pick appends, and the limit of 10 is only per pick.
        for (int count : {10, 1}) {
            const qsizetype before = sheet->files().size();
            _f.platform->files.pictures = QStringList(count, _photo);
            _f.child<QPushButton>(sheet, "gallery")->click();
            QTRY_COMPARE(sheet->files().size(), before + count);
        }
        // An empty pick is a cancelled one, and the 11 files stay.
        _f.platform->files.pictures = {};
        _f.child<QPushButton>(sheet, "gallery")->click();
        _f.settle();
        QCOMPARE(sheet->files().size(), 11);
        // Each file has its own row named "file".
        QCOMPARE(sheet->findChildren<QWidget *>(QStringLiteral("file")).size(), 11);
    }

    // A photo with a comment and a place in it goes as its pixels alone, by
    // the member's own file name; a file that is no picture is named in a
    // red toast; a picture gone before the upload is named in the member's words.
    void aPictureGoesAsItsPixelsByItsName()
    {
        QImage shot(320, 240, QImage::Format_RGB32);
        shot.fill(Qt::darkYellow);
        shot.setText(QStringLiteral("Description"), QStringLiteral("Behind the blue door"));
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        QVERIFY(QImageWriter(&buffer, "jpeg").write(shot));
        QByteArray bytes = buffer.data();
        QVERIFY(bytes.contains("Behind the blue door"));
        // An Exif block with a GPS latitude reference, right after the start marker.
        const QByteArray tiff = QByteArray::fromHex("49492a0008000000" // little-endian, IFD0 at 8
                                                    "0100" "2588" "0400" "01000000" "1a000000" "00000000"
                                                    "0100" "0100" "0200" "02000000" "53000000" "00000000");
        // The APP1 payload starts with "Exif" and two zero bytes, followed by the TIFF block.
        const QByteArray exif = QByteArray("Exif\0\0", 6) + tiff;
        // A JPEG segment's length counts its own two bytes as well as the payload.
        const int length = int(exif.size()) + 2;
        // Inserted at offset 2, right after the 2-byte start marker, as the APP1 marker ffe1 and
        // then the length big-endian.
        bytes.insert(2, QByteArray::fromHex("ffe1") + char(length >> 8) + char(length & 0xff) + exif);
        const QString photo = _dir.filePath(QStringLiteral("Shop front.jpg"));
        QFile file(photo);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.close();
        // The file must still decode, so the strip is tested on a readable JPEG.
        QVERIFY(!QImage(photo).isNull());
        const QString junk = _dir.filePath(QStringLiteral("notes.png"));
        QFile text(junk);
        QVERIFY(text.open(QIODevice::WriteOnly));
        text.write("a shopping list");
        text.close();

        open(documents({several}));
        UploadSheet *sheet = sheetOf(QStringLiteral("director_ids"));
        // The junk comes first: it is refused with a toast naming it, and the photo after it is
        // still taken, leaving 1 file.
        _f.platform->files.pictures = {junk, photo};
        _f.child<QPushButton>(sheet, "gallery")->click();
        QTRY_COMPARE(sheet->files().size(), 1);
        QTRY_COMPARE(_f.toasts(), QStringList{QStringLiteral("notes.png is no picture. Choose a JPG or PNG photo.")});
        QVERIFY(_f.shownToast()->isError());
        // The sheet lists the member's own file name, not that of the copy.
        QCOMPARE(_f.child<QLabel>(sheet, "fileName")->text(), QStringLiteral("Shop front.jpg"));

        _f.reply("POST", upload, R"({"success":true,"message":"Received."})");
        _f.reply("GET", "app/me", R"({"success":true,"user":{"first_name":"Neema","can":{"documents":true}}})");
        const local::Request request = sent(sheet);
        // The document_type field and the picture.
        QCOMPARE(request.parts.size(), std::size_t(2));
        const local::Part &part = request.parts.back();
        QCOMPARE(QString::fromStdString(part.filename), QStringLiteral("Shop front.jpg"));
        const QByteArray received = QByteArray::fromStdString(part.content);
        QVERIFY(!QImage::fromData(received).isNull());
        // Neither the comment text nor the Exif block survives, and the decoded image has no text
        // keys.
        QVERIFY(!received.contains("Behind the blue door"));
        QVERIFY(!received.contains("Exif"));
        QVERIFY(QImage::fromData(received).textKeys().isEmpty());
    }

    void aPictureGoneBeforeTheUpload()
    {
        open(documents({single}));
        UploadSheet *sheet = sheetOf(QStringLiteral("licence"));
        _f.platform->files.pictures = {_photo};
        _f.child<QPushButton>(sheet, "gallery")->click();
        QTRY_COMPARE(sheet->files().size(), 1);
        // Deleting the sheet's copy makes send fail before any request; the message names
        // "id.jpg", not "id.png".
        QVERIFY(QFile::remove(sheet->files().first()));
        _f.child<QPushButton>(sheet, "send")->click();
        QTRY_COMPARE(_f.child<QLabel>(sheet, "error")->text(),
                     QStringLiteral("The file id.jpg could not be read. Choose it again."));
        QVERIFY(_f.sent("POST", upload).empty());
    }

    void noFileAsksForOne()
    {
        open(documents({single}));
        UploadSheet *sheet = sheetOf(QStringLiteral("licence"));
        _f.child<QPushButton>(sheet, "send")->click();
        // The error shows at once, and settling proves no upload follows.
        QCOMPARE(_f.child<QLabel>(sheet, "error")->text(), QStringLiteral("Take a photo or choose a file first."));
        _f.settle();
        QVERIFY(_f.sent("POST", upload).empty());
    }

    // The upload pressed with the mouse or with Space, its answer held: Esc
    // through the window closes the sheet at once (the upload goes on).
    void escClosesTheSheetWhileItUploads_data()
    {
        QTest::addColumn<bool>("mouse");
        QTest::newRow("a click") << true;
        QTest::newRow("Space") << false;
    }
    void escClosesTheSheetWhileItUploads()
    {
        QFETCH(bool, mouse);
        open(documents({nationalId}, {{"personal", true}}));
        // An active window lets the keys sent through it below reach the sheet.
        _f.window()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(_f.window()));
        UploadSheet *form = sheetOf(QStringLiteral("nida"));
        QTest::keyClicks(_f.child<TextField>(form, "idNumber")->edit(), QStringLiteral("x9"));
        pickPdf(form);
        QPointer<Sheet> sheet;
        // The UploadSheet lies inside a Sheet; walking up the parents finds it.
        for (QWidget *up = form; up && !sheet; up = up->parentWidget())
            sheet = qobject_cast<Sheet *>(up);
        QVERIFY(sheet);
        // The opening must be over before Esc, so Esc acts on an open sheet.
        QTRY_VERIFY(!sheet->opening());
        // The upload's answer is held until release.
        _f.reply("POST", upload, R"({"success":true})", 200, ScreenFixture::untilReleased);
        auto *send = _f.child<QPushButton>(form, "send");
        if (mouse) {
            test::clickThrough(send);
        } else {
            send->setFocus(Qt::TabFocusReason);
            test::keyThrough(send, Qt::Key_Space);
        }
        QTRY_COMPARE(int(_f.sent("POST", upload).size()), 1);
        // The request is out and the sheet knows it is sending.
        QVERIFY(sheet->sending());
        test::keyThrough(_f.window(), Qt::Key_Escape);
        // Right after Esc, with no wait, the sheet is gone or has finished.
        QVERIFY(!sheet || sheet->isFinished());
        // The upload still completes after the sheet has closed.
        _f.release();
        _f.settle();
    }

    // A refusal keeps the sheet with what was chosen and typed and says
    // why: the service's own, or a gateway's page that the file is too
    // large, which never reached the service. Nothing is checked after it.
    void aFailedUploadKeepsTheSheet_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("error");
        QTest::newRow("refused") << 422 << R"({"success":false,"message":"Too large."})" << "Too large.";
        // A gateway's HTML page for 413, with the text/html content type set below, must read as
        // the file being too large.
        QTest::newRow("a gateway's 413")
            << 413 << "<html><head><title>413 Request Entity Too Large</title></head><body>nginx</body></html>"
            << "Too large for Velmora: choose a smaller file.";
    }
    void aFailedUploadKeepsTheSheet()
    {
        QFETCH(int, status);
        QFETCH(QString, body);
        QFETCH(QString, error);
        open(documents({nationalId}, {{"personal", true}}));
        const QPointer<UploadSheet> sheet = sheetOf(QStringLiteral("nida"));
        QCOMPARE(_f.child<QLabel>(sheet, "hint")->text(), QStringLiteral("20 digits"));
        QTest::keyClicks(_f.child<TextField>(sheet, "idNumber")->edit(), QStringLiteral("x9"));
        pickPdf(sheet);
        // Documents loads so far; a failed upload must add none.
        const std::size_t loads = _f.sent("GET", "documents").size();
        local::Reply refusal = local::Reply::json(body.toStdString(), status);
        if (status == 413)
            refusal.contentType = "text/html";
        _f.reply("POST", upload, refusal);
        sent(sheet);
        // The QPointer guards against the sheet being destroyed instead of kept.
        QTRY_VERIFY(!sheet || !sheet->isBusy());
        QVERIFY2(sheet, "the sheet stays with what was chosen");
        QCOMPARE(_f.child<QLabel>(sheet, "error")->text(), error);
        QCOMPARE(sheet->files(), QStringList{_pdf});
        // "x9" typed is held as "X9".
        QCOMPARE(_f.child<TextField>(sheet, "idNumber")->text(), QStringLiteral("X9"));
        _f.settle();
        // A plain refusal brings neither outcome toast.
        QVERIFY(!_f.toasts().contains(uiText(QStringLiteral("outcome_unknown"))));
        QVERIFY(!_f.toasts().contains(uiText(QStringLiteral("outcome_checked"))));
        QCOMPARE(_f.sent("GET", "documents").size(), loads);
    }

    // A line removed while the upload runs changes nothing sent; success closes, toasts, reloads and reads "app/me".
    void anUploadSendsTheListItStartedWith()
    {
        open(documents({several}));
        UploadSheet *sheet = sheetOf(QStringLiteral("director_ids"));
        _f.platform->files.pictures = {_photo, _photo};
        _f.child<QPushButton>(sheet, "gallery")->click();
        QTRY_COMPARE(sheet->files().size(), 2);
        // The upload is held, so the sheet is busy while a file is removed.
        _f.reply("POST", upload, R"({"success":true,"message":"Received."})", 200, ScreenFixture::untilReleased);
        _f.reply("GET", "app/me", R"({"success":true,"user":{"first_name":"Neema","can":{"documents":true}}})");
        _f.child<QPushButton>(sheet, "send")->click();
        QTRY_VERIFY(sheet->isBusy());
        _f.child<QToolButton>(sheet, "removeFile")->click();
        // The sheet's list drops to 1, yet the request still carries both pictures.
        QCOMPARE(sheet->files().size(), 1);
        QTRY_COMPARE(_f.sent("POST", upload).size(), std::size_t(1));
        _f.release();
        QTRY_VERIFY(!_f.window()->findChild<UploadSheet *>());
        QCOMPARE(partsOf(_f.sent("POST", upload).front()),
                 QStringList({"document_type=director_ids", "document[]<.jpg", "document[]<.jpg"}));
        // Success reloads the list, so it has been loaded twice.
        QTRY_COMPARE(_f.sent("GET", list).size(), std::size_t(2));
        QTRY_COMPARE(_f.sent("GET", "app/me").size(), std::size_t(1));
        QCOMPARE(_f.toasts(), QStringList{QStringLiteral("Received.")});
    }

    // The sheet closed by a click beside while its upload is on its way: the
    // card does not read "Not sent" but that the upload is on its way, and
    // its sheet opened again is held, until the answer came; then the card
    // shows the document as Velmora has it.
    void aCardWhileItsUploadIsOnItsWay()
    {
        // A card that reads "Not sent" before the upload.
        QJsonObject missing = single;
        missing.insert("status", "missing");
        missing.insert("status_label", "Not sent");
        open(documents({missing}));
        UploadSheet *sheet = sheetOf(QStringLiteral("licence"));
        pickPdf(sheet);
        _f.reply("POST", upload, R"({"success":true,"message":"Received."})", 200, ScreenFixture::untilReleased);
        QJsonObject pending = single;
        pending.insert("status", "pending");
        pending.insert("status_label", "Under review");
        // The reload after success shows the item pending.
        _f.reply("GET", list, documents({pending}));
        sent(sheet);
        auto *panel = _f.window()->findChild<Sheet *>();
        QTRY_VERIFY(!panel->opening());
        // A click at (4, 4) of the panel lands beside the form and closes the sheet while the
        // upload is held.
        QTest::mouseClick(panel, Qt::LeftButton, {}, QPoint(4, 4));
        QTRY_VERIFY(!_f.window()->findChild<UploadSheet *>());

        QWidget *shown = card(QStringLiteral("licence"));
        // The status chip gives way to the note that the upload is on its way.
        QVERIFY(!_f.child<Pill>(shown, "status")->isVisible());
        QTRY_VERIFY(_f.child<QLabel>(shown, "writeNote")->isVisible());
        QCOMPARE(_f.child<QLabel>(shown, "writeNote")->text(), uiText(QStringLiteral("write_sending")));
        // Its Upload is held with the note: no sheet opens to send it again.
        auto *again = _f.child<QPushButton>(shown, "upload");
        QVERIFY(!again->isEnabled());
        QTest::mouseClick(again, Qt::LeftButton);
        // Events are run so a sheet, if one were opened, would exist now.
        QCoreApplication::processEvents();
        QVERIFY(!_f.window()->findChild<UploadSheet *>());

        _f.release();
        QTRY_COMPARE(_f.toasts(), QStringList{QStringLiteral("Received.")});
        // The reload rebuilds the card, so its pointer changes.
        QTRY_VERIFY(card(QStringLiteral("licence")) != shown);
        shown = card(QStringLiteral("licence"));
        QTRY_VERIFY(_f.child<Pill>(shown, "status")->isVisible());
        QCOMPARE(_f.child<Pill>(shown, "status")->label(), QStringLiteral("Under review"));
        // A pending item has no Upload button.
        QVERIFY(!shown->findChild<QPushButton *>(QStringLiteral("upload")));
        QCOMPARE(_f.sent("POST", upload).size(), std::size_t(1));
    }

    // An upload without an answer, its check failing to load the documents:
    // the card's Upload is held with the note, and a sheet of it opened
    // meanwhile holds its button with its label, the note saying why, not
    // "Uploading…" beside it.
    void anUploadBeingCheckedHoldsItsCardAndSheet()
    {
        open(documents({single}));
        UploadSheet *sheet = sheetOf(QStringLiteral("licence"));
        pickPdf(sheet);
        // A 30 ms back-off makes the checks retry quickly.
        Writes::instance()->backOff = {30ms};
        _f.reply("POST", upload, local::Reply::unanswered());
        _f.reply("GET", list, local::Reply::unanswered());
        sent(sheet);
        // The write is keyed by path and item type; "checking" means its outcome is being sought
        // by reloading.
        const QString key = WriteOf(QStringLiteral("documents/upload"), QStringLiteral("licence")).key();
        QTRY_COMPARE(Writes::instance()->phase(key), Writes::Phase::checking);
        QTRY_VERIFY(!_f.window()->findChild<UploadSheet *>());
        // The first load plus at least two failed checks.
        QTRY_VERIFY(_f.sent("GET", list).size() >= 3);

        QWidget *shown = card(QStringLiteral("licence"));
        QVERIFY(!_f.child<QPushButton>(shown, "upload")->isEnabled());
        QTRY_VERIFY(_f.child<QLabel>(shown, "writeNote")->isVisible());

        // Opened directly, since the card's Upload button is disabled.
        UploadSheet::ask(_screen, single, false, 5);
        QTRY_VERIFY((sheet = _f.window()->findChild<UploadSheet *>()));
        auto *send = _f.child<QPushButton>(sheet, "send");
        QVERIFY(!send->isEnabled());
        QCOMPARE(send->text(), uiText(QStringLiteral("upload")));
        // The held button keeps its label and shows no spinner, with the note shown in the sheet
        // instead.
        QVERIFY(!_f.child<QWidget>(send, "busySpinner")->isVisible());
        QTRY_VERIFY(_f.child<QLabel>(_f.window()->findChild<Sheet *>(), "writeNote")->isVisible());
        QCOMPARE(int(_f.sent("POST", upload).size()), 1);
    }

    void theSizeInTheHelp_data()
    {
        QTest::addColumn<QJsonValue>("maxMb");
        QTest::addColumn<QString>("help");
        QTest::newRow("absent") << QJsonValue() << "A photo (JPG, PNG) or a PDF, up to 5 MB. Make sure all the writing can be read.";
        // 12.7 reads "12 MB": cut to whole megabytes, not rounded; absent reads 5 MB.
        QTest::newRow("cut") << QJsonValue(12.7) << "A photo (JPG, PNG) or a PDF, up to 12 MB. Make sure all the writing can be read.";
    }
    void theSizeInTheHelp()
    {
        QFETCH(QJsonValue, maxMb);
        QFETCH(QString, help);
        QJsonObject more;
        // The absent row leaves "max_mb" out of the reply.
        if (!maxMb.isUndefined() && !maxMb.isNull())
            more.insert("max_mb", maxMb);
        open(documents({single}, more));
        QCOMPARE(_f.child<QLabel>(sheetOf(QStringLiteral("licence")), "help")->text(), help);
    }

private:
    // The item's type, which the card carries as its "docType" property.
    static QString fieldOf(const QJsonObject &item) { return item.value("type").toString(); }
};

QTEST_MAIN(TestDocuments)
#include "tst_documents.moc"

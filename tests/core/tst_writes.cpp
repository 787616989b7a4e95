#include "core/velmora_api.h"
#include "core/writes.h"
#include "local_service.h"
#include "support/await.h"

#include <QSignalSpy>
#include <QTest>

using namespace velmora;
using namespace std::chrono_literals;
using velmora::local::LocalService;
using velmora::local::Reply;
using velmora::test::keep;

namespace {

// A view of invoices: the load its reload gets, the one it says it gets,
// whether it is said again and for the paths of the writes it shows, and
// its one invoice (every one when empty).
struct Shown {
    QString gets;
    QString says;
    bool twice = false;
    QString record;
};

} // namespace

Q_DECLARE_METATYPE(Reply)
Q_DECLARE_METATYPE(std::vector<Shown>)
Q_DECLARE_METATYPE(std::vector<Reply>)

class TestWrites : public QObject {
    Q_OBJECT

    LocalService _service;
    std::unique_ptr<VelmoraApi> _api;
    std::unique_ptr<Writes> _writes;

    QCoro::Task<std::optional<ApiResult>> _create()
    {
        return _writes->post(QStringLiteral("invoices/create"), QStringLiteral("invoices/create"), {});
    }
    // The view's load: fails the first time, answers after.
    int _viewLoads = 0;
    QCoro::Task<bool> _viewLoad() { co_return ++_viewLoads > 1; }
    // A list's load, as a view of invoices gets it.
    int _listLoads = 0;
    QCoro::Task<bool> _listLoad()
    {
        ++_listLoads;
        const ApiResult reply = co_await _api->get(QStringLiteral("invoices?status=all"));
        co_return reply.ok();
    }
    // A view's reload: a load of `path` that answered.
    QCoro::Task<bool> _get(QString path)
    {
        const ApiResult reply = co_await _api->get(std::move(path));
        co_return reply.ok();
    }
    int sent(const char *method, const char *target) const
    {
        return int(_service.requests(method, std::string("/api/app/") + target).size());
    }

private slots:
    void initTestCase() { QVERIFY(_service.start()); }
    void init()
    {
        _service.clearScripts();
        _service.clearRequests();
        _api = std::make_unique<VelmoraApi>(QUrl(QString::fromStdString(_service.baseUrl())));
        _writes = std::make_unique<Writes>(*_api);
        _writes->backOff = {20ms, 40ms};
        _viewLoads = 0;
        _listLoads = 0;
    }
    void cleanup()
    {
        _writes.reset();
        _api.reset();
        QTRY_VERIFY(!_service.busy());
    }

    // An answer settles the write at once, without a load.
    void anAnswerSettlesIt_data()
    {
        QTest::addColumn<Reply>("reply");
        QTest::newRow("success") << Reply::json(R"({"success":true})");
        QTest::newRow("refusal") << Reply::json(R"({"success":false,"message":"No"})", 422);
    }
    void anAnswerSettlesIt()
    {
        QFETCH(Reply, reply);
        _service.script("POST", "/api/app/invoices/create", reply);
        std::optional<std::optional<ApiResult>> done;
        keep(_create(), &done);
        QCOMPARE(_writes->phase(QStringLiteral("invoices/create")), Writes::Phase::sending);
        QTRY_VERIFY(done);
        QVERIFY(*done);
        QCOMPARE(_writes->phase(QStringLiteral("invoices/create")), Writes::Phase::none);
        QCOMPARE(sent("GET", "invoices?status=all"), 0);
    }

    // Without an answer of the service's own (none at all, or a gateway's
    // page after the service acted), a load sent before the write ended does
    // not settle it; its own load, tried again after a back-off while it
    // does not bring what the service has (no answer, a gateway's page, a
    // refusal), does once it answers. Meanwhile the same write sends nothing.
    void noAnswerIsSettledOnlyByALaterLoad_data()
    {
        QTest::addColumn<Reply>("write");
        QTest::addColumn<std::vector<Reply>>("checks");
        QTest::addColumn<int>("loads");
        Reply page = Reply::json("<html><body><h1>504 Gateway Time-out</h1></body></html>", 504);
        page.contentType = "text/html";
        // Each load that gets no answer is tried twice by the client.
        QTest::newRow("no answer")
            << Reply::unanswered()
            << std::vector<Reply>{Reply::unanswered(), Reply::unanswered(), Reply::unanswered(),
                                  Reply::unanswered(), Reply::json(R"({"success":true,"items":[]})")}
            << 5;
        QTest::newRow("a gateway's page, then a refused check")
            << page
            << std::vector<Reply>{page, Reply::json(R"({"success":false,"message":"Busy"})", 503),
                                  Reply::json(R"({"success":true,"items":[]})")}
            << 3;
        Reply empty = Reply::json("", 502);
        QTest::newRow("an empty body") << empty << std::vector<Reply>{empty, Reply::json("[]"),
                                                                     Reply::json(R"({"success":true})")}
                                       << 3;
    }
    void noAnswerIsSettledOnlyByALaterLoad()
    {
        QFETCH(Reply, write);
        QFETCH(std::vector<Reply>, checks);
        QFETCH(int, loads);
        write.held = true;
        _service.script("POST", "/api/app/invoices/create", write);
        _service.script("GET", "/api/app/invoices?status=all", checks);
        QSignalSpy checked(_writes.get(), &Writes::checked);
        std::optional<std::optional<ApiResult>> done;
        keep(_create(), &done);
        QTRY_COMPARE(sent("POST", "invoices/create"), 1);
        const Writes::Ticket early = _writes->loadSent();
        _service.release();
        QTRY_VERIFY(done);
        QVERIFY(*done && !(*done)->ok() && (*done)->error().noAnswer());
        QCOMPARE(_writes->phase(QStringLiteral("invoices/create")), Writes::Phase::checking);

        _writes->loadAnswered(QStringLiteral("invoices"), early);
        QCOMPARE(_writes->phase(QStringLiteral("invoices/create")), Writes::Phase::checking);
        std::optional<std::optional<ApiResult>> again;
        keep(_create(), &again);
        QVERIFY(again && !*again);

        QTRY_COMPARE(_writes->phase(QStringLiteral("invoices/create")), Writes::Phase::none);
        QCOMPARE(sent("GET", "invoices?status=all"), loads);
        QCOMPARE(sent("POST", "invoices/create"), 1);
        QCOMPARE(checked.size(), 3);
        QCOMPARE(checked.at(0).at(1).toBool(), false);
        QCOMPARE(checked.at(1).at(1).toBool(), false);
        QCOMPARE(checked.at(2).at(1).toBool(), true);
        QCOMPARE(_writes->revision(QStringLiteral("invoices")), 1);
    }

    // A write belongs to its session: one on its way when the session ends
    // yields nothing when its answer comes (no answer is told to the next
    // member) and is not checked; until a member signs in again nothing is
    // sent, and then the same write goes in the new session.
    void aSessionEndGivesUpItsWrites_data()
    {
        QTest::addColumn<Reply>("reply");
        QTest::newRow("answered") << Reply::json(R"({"success":true})");
        QTest::newRow("no answer") << Reply::unanswered();
    }
    void aSessionEndGivesUpItsWrites()
    {
        QFETCH(Reply, reply);
        reply.held = true;
        _service.script("POST", "/api/app/invoices/create",
                        std::vector<Reply>{reply, Reply::json(R"({"success":true})")});
        std::optional<std::optional<ApiResult>> done;
        keep(_create(), &done);
        QTRY_COMPARE(sent("POST", "invoices/create"), 1);
        QSignalSpy ended(_writes.get(), &Writes::sessionEnded);
        _writes->endSession();
        QCOMPARE(ended.size(), 1);
        QCOMPARE(_writes->phase(QStringLiteral("invoices/create")), Writes::Phase::none);
        std::optional<std::optional<ApiResult>> signedOut;
        keep(_create(), &signedOut);
        QVERIFY(signedOut && !*signedOut);
        _service.release();
        QTRY_VERIFY(done);
        QVERIFY(!*done);
        QCOMPARE(_writes->phase(QStringLiteral("invoices/create")), Writes::Phase::none);
        QTest::qWait(100); // longer than the back-off
        QCOMPARE(sent("GET", "invoices?status=all"), 0);
        QCOMPARE(sent("POST", "invoices/create"), 1);

        _writes->beginSession();
        std::optional<std::optional<ApiResult>> next;
        keep(_create(), &next);
        QTRY_VERIFY(next);
        QVERIFY(*next && (*next)->ok());
        QCOMPARE(sent("POST", "invoices/create"), 2);
    }

    // A load of the same kind that the app sent after the write ended and
    // that answered settles it too; one of another kind does not.
    void aLoadOfTheAppSentAfterSettlesIt()
    {
        _service.script("POST", "/api/app/invoices/create", Reply::unanswered());
        Reply slow = Reply::json(R"({"success":true,"items":[]})");
        slow.held = true;
        _service.script("GET", "/api/app/invoices?status=all", slow);
        std::optional<std::optional<ApiResult>> done;
        keep(_create(), &done);
        QTRY_VERIFY(done);
        QCOMPARE(_writes->phase(QStringLiteral("invoices/create")), Writes::Phase::checking);
        const Writes::Ticket later = _writes->loadSent();
        _writes->loadAnswered(QStringLiteral("parts"), later);
        QCOMPARE(_writes->phase(QStringLiteral("invoices/create")), Writes::Phase::checking);
        _writes->loadAnswered(QStringLiteral("invoices"), later);
        QCOMPARE(_writes->phase(QStringLiteral("invoices/create")), Writes::Phase::none);
        QCOMPARE(_writes->revision(QStringLiteral("invoices")), 1);
        _service.release();
    }

    // The view a screen names for its write is loaded again after it and
    // waited for, whatever record its key names (a reply on a ticket's
    // page), also while that load fails: the write stays held, known done.
    void theViewItsScreenNamesIsWaitedFor_data()
    {
        QTest::addColumn<bool>("named");
        QTest::newRow("named") << true;
        QTest::newRow("not named: its record is another") << false;
    }
    void theViewItsScreenNamesIsWaitedFor()
    {
        QFETCH(bool, named);
        _service.script("POST", "/api/app/support/reply", Reply::json(R"({"success":true})"));
        QObject view;
        _writes->showsRecord(&view, QStringLiteral("support"), QStringLiteral("t9"), [this] { return _viewLoad(); });
        const QString key = Writes::key(QStringLiteral("support/reply"), QStringLiteral("m1"));
        QVERIFY(!_writes->shows(&view, key));
        struct Seen {
            bool done, unreachable;
        };
        std::vector<Seen> unreachable;
        connect(_writes.get(), &Writes::checked, this, [&](const QString &checked, bool reached) {
            if (checked == key && !reached)
                unreachable.push_back({_writes->done(key), _writes->unreachable(key)});
        });
        std::optional<std::optional<ApiResult>> done;
        keep(_writes->post(key, QStringLiteral("support/reply"), {}), &done);
        if (named)
            _writes->shownBy(key, &view);
        QCOMPARE(_writes->shows(&view, key), named);
        QTRY_VERIFY(done);
        QVERIFY(*done && (*done)->ok());
        if (!named) {
            QCOMPARE(_writes->phase(key), Writes::Phase::none);
            QCOMPARE(_viewLoads, 0);
            return;
        }
        QTRY_COMPARE(_writes->phase(key), Writes::Phase::none);
        // Its view failed once: held meanwhile, done, never checked as if unknown.
        QCOMPARE(unreachable.size(), 1);
        QVERIFY(unreachable.front().done && unreachable.front().unreachable);
        QCOMPARE(_viewLoads, 2);
        // Known done: nothing checks the kind.
        QCOMPARE(sent("GET", "support"), 0);
    }

    // Each try of a write's check sends each of its loads once: a view whose
    // reload is the check's own load (and says so) is that load, a view said
    // more than once reloads once, and the write stays held as unreached
    // until every load of a try has answered. Failures are refusals here,
    // which the client does not send again: each GET at the wire is a load.
    void eachTryLoadsEachOnce_data()
    {
        QTest::addColumn<std::vector<Shown>>("views");
        QTest::addColumn<std::vector<Reply>>("checks");
        QTest::addColumn<std::vector<Reply>>("pages");
        QTest::addColumn<int>("checkLoads");
        QTest::addColumn<int>("pageLoads");
        QTest::addColumn<int>("tries");
        const Reply busy = Reply::json(R"({"success":false,"message":"Busy"})", 503);
        const Reply list = Reply::json(R"({"success":true,"items":[]})");
        const Reply page = Reply::json(R"({"success":true,"invoice":{}})");
        const char *check = "invoices?status=all";
        const char *view = "invoices/view?id=i9";
        // The check's load fails once: it is tried again, held meanwhile.
        QTest::newRow("a view whose load is the check's")
            << std::vector<Shown>{{check, check}} << std::vector{busy, list} << std::vector{page} << 2 << 0 << 2;
        QTest::newRow("a view that does not say its load: the check sends it first")
            << std::vector<Shown>{{check, {}}} << std::vector{busy, list} << std::vector{page} << 3 << 0 << 2;
        QTest::newRow("a view said twice and for the paths it shows")
            << std::vector<Shown>{{check, check, true}} << std::vector{busy, list} << std::vector{page} << 2 << 0 << 2;
        QTest::newRow("the list and the record's page, the list the check's load")
            << std::vector<Shown>{{check, check}, {view, view, false, QStringLiteral("i9")}} << std::vector{busy, list}
            << std::vector{page} << 2 << 2 << 2;
        // The list answers the check at once; the page fails once.
        QTest::newRow("the record's page fails though the check's load answered")
            << std::vector<Shown>{{check, check}, {view, view, false, QStringLiteral("i9")}} << std::vector{list}
            << std::vector{busy, page} << 2 << 2 << 2;
        // A page of another invoice is not loaded again for it.
        QTest::newRow("the page of another record")
            << std::vector<Shown>{{check, check}, {"invoices/view?id=i8", "invoices/view?id=i8", false, QStringLiteral("i8")}}
            << std::vector{list} << std::vector{page} << 1 << 0 << 1;
    }
    void eachTryLoadsEachOnce()
    {
        QFETCH(std::vector<Shown>, views);
        QFETCH(std::vector<Reply>, checks);
        QFETCH(std::vector<Reply>, pages);
        QFETCH(int, checkLoads);
        QFETCH(int, pageLoads);
        QFETCH(int, tries);
        const QString key = Writes::key(QStringLiteral("invoices/cancel"), QStringLiteral("i9"));
        _service.script("POST", "/api/app/invoices/cancel", Reply::unanswered());
        _service.script("GET", "/api/app/invoices?status=all", checks);
        _service.script("GET", "/api/app/invoices/view?id=i9", pages);
        _service.script("GET", "/api/app/invoices/view?id=i8", pages);
        std::vector<std::unique_ptr<QObject>> objects;
        for (const Shown &shown : views) {
            objects.push_back(std::make_unique<QObject>());
            QObject *view = objects.back().get();
            const auto reload = [this, path = shown.gets] { return _get(path); };
            _writes->showsRecord(view, QStringLiteral("invoices"), shown.record, reload, shown.says);
            if (shown.twice) {
                _writes->showsRecord(view, QStringLiteral("invoices"), shown.record, reload, shown.says);
                _writes->showsWrites(view, {QStringLiteral("invoices/")}, reload);
            }
        }
        // While a try could not reach Velmora the write is held as such, and
        // the same write sends nothing.
        std::vector<bool> reached;
        connect(_writes.get(), &Writes::checked, this, [&](const QString &checked, bool answered) {
            QCOMPARE(checked, key);
            reached.push_back(answered);
            if (!answered) {
                QVERIFY(_writes->unreachable(key));
                QCOMPARE(_writes->phase(key), Writes::Phase::checking);
                std::optional<std::optional<ApiResult>> again;
                keep(_writes->post(key, QStringLiteral("invoices/cancel"), {}), &again);
                QVERIFY(again && !*again);
            }
        });
        std::optional<std::optional<ApiResult>> done;
        keep(_writes->post(key, QStringLiteral("invoices/cancel"), {}), &done);
        QTRY_VERIFY(done);
        QTRY_COMPARE(_writes->phase(key), Writes::Phase::none);
        std::vector<bool> expected(std::size_t(tries - 1), false);
        expected.push_back(true);
        QCOMPARE(reached, expected);
        QCOMPARE(sent("GET", "invoices?status=all"), checkLoads);
        QCOMPARE(sent("GET", "invoices/view?id=i9"), pageLoads);
        QCOMPARE(sent("GET", "invoices/view?id=i8"), 0);
        QCOMPARE(sent("POST", "invoices/cancel"), 1);
    }

    // A list that loads again with each revision of its kind and is also a
    // view of the write is not sent its load a second time: while the
    // revision is told it reads as loaded for it, whether the write was
    // settled by its try (no answer) or moved by its sender once done.
    void aRevisionIsNotLoadedTwiceByTheViewsOfItsWrite_data()
    {
        QTest::addColumn<Reply>("write");
        QTest::newRow("no answer, settled by its check") << Reply::unanswered();
        QTest::newRow("done, its sender moves the kind") << Reply::json(R"({"success":true})");
    }
    void aRevisionIsNotLoadedTwiceByTheViewsOfItsWrite()
    {
        QFETCH(Reply, write);
        const bool answered = write.mode == Reply::Mode::Answer;
        const QString key = Writes::key(QStringLiteral("invoices/cancel"), QStringLiteral("i9"));
        _service.script("POST", "/api/app/invoices/cancel", write);
        Reply page = Reply::json(R"({"success":true,"invoice":{}})");
        page.held = answered;
        _service.script("GET", "/api/app/invoices/view?id=i9", page);
        _service.script("GET", "/api/app/invoices?status=all", Reply::json(R"({"success":true,"items":[]})"));
        QObject view;
        QObject other;
        _writes->showsRecord(&view, QStringLiteral("invoices"), QStringLiteral("i9"),
                             [this] { return _get(QStringLiteral("invoices/view?id=i9")); });
        _writes->showsRecord(&other, QStringLiteral("invoices"), QStringLiteral("i8"),
                             [this] { return _get(QStringLiteral("invoices/view?id=i8")); });
        std::vector<std::pair<bool, bool>> told;
        connect(_writes.get(), &Writes::revised, this, [&] {
            told.emplace_back(_writes->loadedForRevision(&view), _writes->loadedForRevision(&other));
        });
        std::optional<std::optional<ApiResult>> done;
        keep(_writes->post(key, QStringLiteral("invoices/cancel"), {}), &done);
        QTRY_VERIFY(done);
        if (answered) {
            // The view's reload is on its way: the kind moves meanwhile.
            QTRY_COMPARE(sent("GET", "invoices/view?id=i9"), 1);
            _writes->revise(QStringLiteral("invoices"), key);
            _service.release();
        }
        QTRY_COMPARE(_writes->phase(key), Writes::Phase::none);
        QCOMPARE(told, (std::vector<std::pair<bool, bool>>{{true, false}}));
        QVERIFY(!_writes->loadedForRevision(&view));
        // Another revision of the kind is told to every list.
        _writes->revise(QStringLiteral("invoices"), key);
        QCOMPARE(told.back(), std::make_pair(false, false));
        QCOMPARE(sent("GET", "invoices/view?id=i9"), 1);
    }
    // A view that checks the write and goes before it answered settles nothing:
    // the next try sends the check's load itself.
    void aCheckingViewThatGoesSettlesNothing()
    {
        _service.script("POST", "/api/app/invoices/create", Reply::unanswered());
        Reply held = Reply::json(R"({"success":true,"items":[]})");
        held.held = true;
        _service.script("GET", "/api/app/invoices?status=all", std::vector{held, Reply::json(R"({"success":true,"items":[]})")});
        auto view = std::make_unique<QObject>();
        _writes->showsRecord(view.get(), QStringLiteral("invoices"), {}, [this] { return _listLoad(); },
                             QStringLiteral("invoices?status=all"));
        std::optional<std::optional<ApiResult>> done;
        keep(_create(), &done);
        QTRY_VERIFY(done);
        QTRY_COMPARE(sent("GET", "invoices?status=all"), 1);
        view.reset();
        _service.release();
        QTRY_COMPARE(_writes->phase(QStringLiteral("invoices/create")), Writes::Phase::none);
        QCOMPARE(sent("GET", "invoices?status=all"), 2);
    }
};

QTEST_GUILESS_MAIN(TestWrites)
#include "tst_writes.moc"

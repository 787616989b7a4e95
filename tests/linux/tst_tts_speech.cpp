// TtsSpeech through its engine seam: the rate mapping, the choice of locale
// and the queue, with a scripted engine. The real speech-dispatcher is not
// used here: it needs a sound device to ever report an utterance as
// finished, and the suite must not depend on audio hardware. The case
// realEngineLocales runs against it only when VELMORA_TEST_REAL_SPEECH=1.

#include "linux_test_support.h"
#include "platform/linux/qt_speech_engine.h"
#include "platform/linux/tts_speech.h"

#include <QTest>

#include <cmath>

using namespace velmora;
using velmora::platform_linux::SpeechEngine;
using velmora::platform_linux::TtsSpeech;
using namespace velmora::test::linux_platform;
using namespace std::chrono_literals;

namespace {

struct EngineScript {
    bool usable = true;
    SpeechEngine::State state = SpeechEngine::State::Ready;
    QString error;
    QList<QLocale> locales{QLocale(QStringLiteral("sw_TZ")), QLocale(QStringLiteral("en_US")),
                           QLocale(QStringLiteral("en_GB"))};
    QStringList said;
    std::optional<double> rate, volume;
    std::optional<QLocale> locale;
    bool refuseLocale = false;
    bool errorInsideSay = false;
    int made = 0;
    int stops = 0;
    std::function<void(SpeechEngine::State)> listener;

    // Moves the engine to a state and tells the queue, as QTextToSpeech does.
    void go(SpeechEngine::State next)
    {
        state = next;
        if (listener)
            listener(next);
    }
};

class ScriptedEngine final : public SpeechEngine {
public:
    explicit ScriptedEngine(EngineScript &script) : _s(script) { ++_s.made; }
    ~ScriptedEngine() override { _s.listener = {}; }
    bool isUsable() const override { return _s.usable; }
    State state() const override { return _s.state; }
    QString errorString() const override { return _s.error; }
    QList<QLocale> availableLocales() const override { return _s.locales; }
    bool setLocale(const QLocale &locale) override
    {
        if (_s.refuseLocale)
            return false;
        _s.locale = locale;
        return true;
    }
    void setRate(double rate) override { _s.rate = rate; }
    void setVolume(double volume) override { _s.volume = volume; }
    void say(const QString &text) override
    {
        _s.said.append(text);
        if (_s.errorInsideSay) {
            _s.error = QStringLiteral("refused at once");
            _s.go(State::Error);
        }
    }
    void setStateListener(std::function<void(State)> onState) override { _s.listener = std::move(onState); }
    void stop() override
    {
        ++_s.stops;
        _s.go(State::Ready);
    }

private:
    EngineScript &_s;
};

TtsSpeech::EngineFactory factoryFor(EngineScript &script)
{
    return [&script] { return std::make_unique<ScriptedEngine>(script); };
}

} // namespace

class TestTtsSpeech : public QObject {
    Q_OBJECT

private slots:
    void rateMapping_data()
    {
        QTest::addColumn<double>("app");
        QTest::addColumn<double>("qt");
        QTest::newRow("slowest") << 0.0 << -1.0;
        QTest::newRow("the app's announcements") << 0.45 << -0.1;
        QTest::newRow("normal") << 0.5 << 0.0;
        QTest::newRow("a bit fast") << 0.75 << 0.5;
        QTest::newRow("fastest") << 1.0 << 1.0;
        QTest::newRow("above the scale") << 1.7 << 1.0;
        QTest::newRow("below the scale") << -0.3 << -1.0;
    }
    void rateMapping()
    {
        QFETCH(double, app);
        QFETCH(double, qt);
        QVERIFY(std::abs(TtsSpeech::qtRate(app) - qt) < 1e-9);

        EngineScript script;
        TtsSpeech speech(factoryFor(script));
        QVERIFY(speech.setRate(app).ok);
        QVERIFY(script.rate);
        QVERIFY(std::abs(*script.rate - qt) < 1e-9);
    }

    void rateAndVolumeRejectNonNumbers()
    {
        EngineScript script;
        TtsSpeech speech(factoryFor(script));
        QVERIFY(!speech.setRate(std::nan("")).ok);
        QVERIFY(!speech.setVolume(std::nan("")).ok);
        QVERIFY(!script.rate && !script.volume);
    }

    void volume_data()
    {
        QTest::addColumn<double>("given");
        QTest::addColumn<double>("engine");
        QTest::newRow("full") << 1.0 << 1.0;
        QTest::newRow("half") << 0.5 << 0.5;
        QTest::newRow("silent") << 0.0 << 0.0;
        QTest::newRow("too loud") << 1.5 << 1.0;
    }
    void volume()
    {
        QFETCH(double, given);
        QFETCH(double, engine);
        EngineScript script;
        TtsSpeech speech(factoryFor(script));
        QVERIFY(speech.setVolume(given).ok);
        QCOMPARE(script.volume, std::optional<double>(engine));
    }

    void languageAvailable_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<bool>("available");
        QTest::newRow("sw-TZ") << "sw-TZ" << true;
        QTest::newRow("Qt's form sw_TZ") << "sw_TZ" << true;
        QTest::newRow("sw-KE is another territory") << "sw-KE" << false;
        QTest::newRow("bare sw matches any Swahili") << "sw" << true;
        QTest::newRow("en-US") << "en-US" << true;
        QTest::newRow("case does not matter") << "EN-gb" << true;
        QTest::newRow("en-AU") << "en-AU" << false;
        QTest::newRow("French") << "fr" << false;
        QTest::newRow("empty") << "" << false;
    }
    void languageAvailable()
    {
        QFETCH(QString, language);
        QFETCH(bool, available);
        EngineScript script;
        TtsSpeech speech(factoryFor(script));
        QCOMPARE(awaitWithin(speech.isLanguageAvailable(language)), std::optional<std::optional<bool>>(available));
    }

    void questionFailsWithoutEngine()
    {
        EngineScript script;
        script.usable = false;
        script.error = QStringLiteral("no speech service");
        TtsSpeech speech(factoryFor(script));
        const auto answer = awaitWithin(speech.isLanguageAvailable(QStringLiteral("sw-TZ")));
        QVERIFY(answer);
        QVERIFY(!answer->has_value()); // the question itself failed
        QCOMPARE(speech.setLanguage(QStringLiteral("en-US")).error, QStringLiteral("no speech service"));
        QVERIFY(!speech.setRate(0.45).ok);
        QVERIFY(!speech.setVolume(1).ok);
        const auto spoken = awaitWithin(speech.speak(QStringLiteral("Velmora.")));
        QVERIFY(spoken && !spoken->ok);
        QVERIFY(script.said.isEmpty());
    }

    void setLanguage()
    {
        EngineScript script;
        TtsSpeech speech(factoryFor(script));
        QVERIFY(speech.setLanguage(QStringLiteral("sw-TZ")).ok);
        QCOMPARE(script.locale->name(), QStringLiteral("sw_TZ"));
        QVERIFY(speech.setLanguage(QStringLiteral("en-GB")).ok);
        QCOMPARE(script.locale->name(), QStringLiteral("en_GB"));
        // No voice of that territory: another English one speaks.
        QVERIFY(speech.setLanguage(QStringLiteral("en-AU")).ok);
        QCOMPARE(script.locale->language(), QLocale::English);
        const auto french = speech.setLanguage(QStringLiteral("fr-FR"));
        QVERIFY(!french.ok);
        QVERIFY(french.error.contains(QStringLiteral("fr-FR")));
        script.refuseLocale = true;
        QVERIFY(!speech.setLanguage(QStringLiteral("sw")).ok);
    }

    void engineMadeOnFirstUse()
    {
        EngineScript script;
        {
            TtsSpeech speech(factoryFor(script));
            QCOMPARE(script.made, 0);
            QVERIFY(speech.setVolume(1).ok);
            QVERIFY(speech.setRate(0.45).ok);
            QCOMPARE(script.made, 1);
        }
        QCOMPARE(script.made, 1);
    }

    void speaksOneAfterAnother()
    {
        EngineScript script;
        TtsSpeech speech(factoryFor(script));
        Running<platform::Status> first(speech.speak(QStringLiteral("Velmora. Umepokea shilingi elfu moja.")));
        Running<platform::Status> second(speech.speak(QStringLiteral("Velmora. Payment received: 2000 shillings.")));
        QCoreApplication::processEvents();
        // The second waits: say() would cut the first off.
        QCOMPARE(script.said, QStringList{QStringLiteral("Velmora. Umepokea shilingi elfu moja.")});
        QVERIFY(!first.isDone());

        script.go(SpeechEngine::State::Speaking);
        QTest::qWait(20);
        QVERIFY(!first.isDone());
        script.go(SpeechEngine::State::Ready);
        QVERIFY(first.wait(2000));
        QVERIFY(first.value().ok);
        QVERIFY(!second.isDone());
        QTRY_COMPARE(script.said.size(), 2);
        QCOMPARE(script.said.at(1), QStringLiteral("Velmora. Payment received: 2000 shillings."));

        script.go(SpeechEngine::State::Speaking);
        script.go(SpeechEngine::State::Ready);
        QVERIFY(second.wait(2000));
        QVERIFY(second.value().ok);
    }

    // Stopping ends the text being read with a failure, and the next one goes on.
    void stopEndsTheTextInProgress()
    {
        EngineScript script;
        TtsSpeech speech(factoryFor(script));
        speech.stop(); // nothing spoken yet: nothing to stop
        QCOMPARE(script.stops, 0);
        Running<platform::Status> first(speech.speak(QStringLiteral("Velmora. Umepokea shilingi elfu moja.")));
        Running<platform::Status> second(speech.speak(QStringLiteral("Velmora. Payment received: 2000 shillings.")));
        QCoreApplication::processEvents();
        script.go(SpeechEngine::State::Speaking);
        speech.stop();
        QCOMPARE(script.stops, 1);
        QVERIFY(first.wait(2000));
        QVERIFY(!first.value().ok);
        QTRY_COMPARE(script.said.size(), 2);
        script.go(SpeechEngine::State::Speaking);
        script.go(SpeechEngine::State::Ready);
        QVERIFY(second.wait(2000));
        QVERIFY(second.value().ok);
    }

    void readyBeforeSpeakingIsNotTheEnd()
    {
        EngineScript script;
        TtsSpeech speech(factoryFor(script));
        Running<platform::Status> said(speech.speak(QStringLiteral("Velmora.")));
        // An engine that reports Ready again before it starts (it cancelled
        // something else) has not spoken this text yet.
        script.go(SpeechEngine::State::Ready);
        QTest::qWait(50);
        QVERIFY(!said.isDone());
        script.go(SpeechEngine::State::Speaking);
        script.go(SpeechEngine::State::Paused);
        script.go(SpeechEngine::State::Speaking);
        script.go(SpeechEngine::State::Ready);
        QVERIFY(said.wait(2000));
        QVERIFY(said.value().ok);
    }

    void errorFailsThatTextAndTheQueueGoesOn()
    {
        EngineScript script;
        TtsSpeech speech(factoryFor(script));
        Running<platform::Status> first(speech.speak(QStringLiteral("one")));
        Running<platform::Status> second(speech.speak(QStringLiteral("two")));
        script.go(SpeechEngine::State::Speaking);
        script.error = QStringLiteral("Opening sound device failed");
        script.go(SpeechEngine::State::Error);
        QVERIFY(first.wait(2000));
        QVERIFY(!first.value().ok);
        QCOMPARE(first.value().error, QStringLiteral("Opening sound device failed"));
        QTRY_COMPARE(script.said, (QStringList{QStringLiteral("one"), QStringLiteral("two")}));
        script.go(SpeechEngine::State::Speaking);
        script.go(SpeechEngine::State::Ready);
        QVERIFY(second.wait(2000));
        QVERIFY(second.value().ok);
    }

    void errorInsideSay()
    {
        EngineScript script;
        script.errorInsideSay = true;
        TtsSpeech speech(factoryFor(script));
        const auto spoken = awaitWithin(speech.speak(QStringLiteral("one")), 2000);
        QVERIFY(spoken);
        QCOMPARE(spoken->error, QStringLiteral("refused at once"));
    }

    void engineThatNeverStartsOrEnds()
    {
        EngineScript script;
        TtsSpeech speech(factoryFor(script));
        speech.setTimeLimits(100ms, 200ms);
        // Never starts.
        Running<platform::Status> silent(speech.speak(QStringLiteral("one")));
        Running<platform::Status> endless(speech.speak(QStringLiteral("two")));
        QVERIFY(silent.wait(2000));
        QVERIFY(!silent.value().ok);
        // Starts and never ends: what speech-dispatcher does without a sound device.
        QTRY_COMPARE(script.said.size(), 2);
        script.go(SpeechEngine::State::Speaking);
        QVERIFY(endless.wait(2000));
        QVERIFY(!endless.value().ok);
        // A later text is spoken normally.
        script.go(SpeechEngine::State::Ready);
        Running<platform::Status> later(speech.speak(QStringLiteral("three")));
        QTRY_COMPARE(script.said.size(), 3);
        script.go(SpeechEngine::State::Speaking);
        script.go(SpeechEngine::State::Ready);
        QVERIFY(later.wait(2000));
        QVERIFY(later.value().ok);
    }

    void emptyTextIsSpokenAtOnce()
    {
        EngineScript script;
        TtsSpeech speech(factoryFor(script));
        const auto spoken = awaitWithin(speech.speak(QStringLiteral("   ")), 2000);
        QVERIFY(spoken && spoken->ok);
        QVERIFY(script.said.isEmpty());
    }

    void destructionCompletesPendingTasks()
    {
        EngineScript script;
        auto speech = std::make_unique<TtsSpeech>(factoryFor(script));
        Running<platform::Status> current(speech->speak(QStringLiteral("one")));
        Running<platform::Status> queued(speech->speak(QStringLiteral("two")));
        script.go(SpeechEngine::State::Speaking);
        speech.reset();
        QVERIFY(current.wait(2000));
        QVERIFY(queued.wait(2000));
        QVERIFY(!current.value().ok);
        QVERIFY(!queued.value().ok);
        QCOMPARE(script.said, QStringList{QStringLiteral("one")});
        script.go(SpeechEngine::State::Ready); // nobody listens any more
    }

    void realEngineLocales()
    {
        if (qEnvironmentVariable("VELMORA_TEST_REAL_SPEECH") != QLatin1String("1"))
            QSKIP("Set VELMORA_TEST_REAL_SPEECH=1 to ask the installed speech-dispatcher for its voices "
                  "(it spawns the speech-dispatcher daemon; nothing is spoken).");
        velmora::platform_linux::QtSpeechEngine engine;
        QVERIFY2(engine.isUsable(), qPrintable(engine.errorString()));
        const QList<QLocale> locales = engine.availableLocales();
        QVERIFY(!locales.isEmpty());
        // espeak-ng has a Swahili voice; the app asks for sw-TZ first.
        QVERIFY(TtsSpeech::pickLocale(locales, QStringLiteral("sw"), false));
        QVERIFY(TtsSpeech::pickLocale(locales, QStringLiteral("en-US"), true));
    }
};

QTEST_GUILESS_MAIN(TestTtsSpeech)
#include "tst_tts_speech.moc"

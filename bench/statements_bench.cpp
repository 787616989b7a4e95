// velmora-statements-bench: a month of 10,000 movements shown in the
// statements screen's movements card, saved as CSV and as PDF, each against
// parsing the same reply with QJsonDocument alone (README.md here). Google
// Benchmark; run by hand. Then the same month's PDF made through the
// statements screen's own button against the local service, printing the
// longest gap between ticks of a 10 ms timer on the UI thread meanwhile.

#include "bench_stage.h"
#include "core/json_fields.h"
#include "money/statement_csv.h"
#include "money/statement_pdf.h"
#include "money/statements_screen.h"
#include "ui/common/model_rows.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLayout>
#include <QScrollArea>
#include <QVBoxLayout>
#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

constexpr int kRows = 10000;

QByteArray monthReply()
{
    static const char *const names[] = {"Juma Mwakyusa", "Amina \"Mama\" Said", "Duka, Kariakoo", "Rehema Kimaro",
                                        "Hassan Mfinanga wa Kariakoo Sokoni, oda ya jumla ya wiki", "=SUM(A1)"};
    QByteArray out = R"({"success":true,"month":"2026-03","label":"March 2026","business_name":"Duka la Mama Neema",)"
                     R"("account_code":"582914","opening":150000,"closing":9150000,"money_in":12000000,)"
                     R"("money_out":3000000,"waiting":35000,"rows":[)";
    long long balance = 150000;
    for (int i = 0; i < kRows; ++i) {
        if (i > 0)
            out += ',';
        const bool in = i % 4 != 3;
        const long long amount = in ? 1500 + (i * 7919) % 90000 : -(10000 + (i * 104729) % 50000);
        balance += amount;
        out += QStringLiteral(R"({"at":"2026-03-%1T%2:%3:10+03:00","type_label":"%4","description":"%5",)"
                              R"("reference":"VLM%6",%7"amount":%8,"balance":%9})")
                   .arg(1 + i * 28 / kRows, 2, 10, QLatin1Char('0'))
                   .arg(7 + i % 13, 2, 10, QLatin1Char('0'))
                   .arg(i % 60, 2, 10, QLatin1Char('0'))
                   .arg(in ? QStringLiteral("Payment") : QStringLiteral("Withdrawal"))
                   .arg(QString::fromUtf8(QJsonDocument(QJsonArray{QLatin1String(names[i % 6])}).toJson(
                            QJsonDocument::Compact)).mid(2).chopped(2))
                   .arg(400000 + i)
                   .arg(in ? QStringLiteral(R"("gross":%1,"fee":%2.5,)").arg(amount + 15).arg(14) : QString())
                   .arg(amount)
                   .arg(balance)
                   .toUtf8();
    }
    out += "]}";
    return out;
}

const QByteArray &reply()
{
    static const QByteArray bytes = monthReply();
    return bytes;
}

void parseOnly(benchmark::State &state)
{
    for (auto _ : state) {
        const QJsonObject object = QJsonDocument::fromJson(reply()).object();
        benchmark::DoNotOptimize(object);
    }
}

// What the screen does with a reply: keep it (its numbers as written are
// read only for a CSV), fill the movements' model, lay the card out at a
// narrow page's width (every row measured) and paint what shows.
void show(benchmark::State &state)
{
    velmora::MovementRows rows;
    velmora::MovementPainter painter;
    QScrollArea area;
    area.setWidgetResizable(true);
    area.resize(480, 800);
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    auto *list = new velmora::ModelRows(&rows, &painter, [](int) {});
    column->addWidget(list);
    column->addStretch(1);
    area.setWidget(content);
    area.show();
    for (auto _ : state) {
        const velmora::StatementMonth month{QJsonDocument::fromJson(reply()).object(), {}};
        const QByteArray body = reply();
        rows.setMonth(month.reply);
        benchmark::DoNotOptimize(body);
        QCoreApplication::sendPostedEvents();
        content->layout()->activate();
        const QPixmap shown = area.viewport()->grab();
        benchmark::DoNotOptimize(shown);
    }
    state.counters["rows"] = rows.rowCount();
    state.counters["height"] = list->height();
}

void saveCsv(benchmark::State &state)
{
    qsizetype size = 0;
    for (auto _ : state) {
        const velmora::StatementMonth month{QJsonDocument::fromJson(reply()).object(),
                                            velmora::numbersAsWritten(reply())};
        const QByteArray bytes = velmora::statementCsv(month, QStringLiteral("en")).value_or(QString()).toUtf8();
        size = bytes.size();
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["bytes"] = double(size);
}

void savePdf(benchmark::State &state)
{
    qsizetype size = 0;
    for (auto _ : state) {
        const std::optional<QByteArray> bytes =
            velmora::statementPdf(QJsonDocument::fromJson(reply()).object(), QStringLiteral("en"));
        size = bytes ? bytes->size() : 0;
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["bytes"] = double(size);
}

BENCHMARK(parseOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(show)->Unit(benchmark::kMillisecond);
BENCHMARK(saveCsv)->Unit(benchmark::kMillisecond);
BENCHMARK(savePdf)->Unit(benchmark::kMillisecond)->Iterations(3);

// The longest stall of the UI thread, in milliseconds, while the statements
// screen makes the month's PDF from its "PDF" button until the save-as
// dialog is asked for.
qint64 stallDuringPdf()
{
    velmora::bench::Stage stage(QSize(480, 800));
    stage.service.script("GET", "/api/app/statements",
                         velmora::bench::Stage::uncompressed(R"({"success":true,"months":[{"month":"2026-03","label":"March 2026"}]})"));
    stage.service.script("GET", "/api/app/statements/month?month=2026-03",
                         velmora::bench::Stage::uncompressed(reply().toStdString()));
    auto *screen = new velmora::StatementsScreen;
    stage.navigator->push(screen);
    velmora::bench::Stage::waitUntil([screen] { return screen->month() && !velmora::AppState::instance()->api.waiting(); });
    QCoreApplication::processEvents();
    QTemporaryDir dir;
    stage.platform->files.answer = dir.filePath(QStringLiteral("month.pdf"));
    auto *pdf = screen->findChild<QPushButton *>(QStringLiteral("pdf"));
    qint64 longest = 0;
    QElapsedTimer since;
    QTimer ticks;
    QObject::connect(&ticks, &QTimer::timeout, [&] {
        longest = qMax(longest, since.restart());
    });
    ticks.start(10);
    since.start();
    pdf->click();
    velmora::bench::Stage::waitUntil(
        [&stage] { return !stage.platform->journal.with(QStringLiteral("files.saveAs")).isEmpty(); });
    longest = qMax(longest, since.elapsed());
    ticks.stop();
    velmora::bench::Stage::waitUntil([pdf] { return pdf->isEnabled(); });
    return longest;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    velmora::applyTheme(false);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("UI stall during PDF: %lld ms\n", static_cast<long long>(stallDuringPdf()));
    return 0;
}

// velmora-documents-bench: ten 4000 x 3000 photos made ready for a document
// upload as the gallery picker makes them (upright JPEG copies at most 2200
// pixels wide, quality 85), against decoding the same photos alone
// (README.md here). Google Benchmark; run by hand.

#include "ui/common/picture_picker.h"

#include <QColor>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QObject>
#include <QPainter>
#include <QRandomGenerator>
#include <QStringList>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr int kPhotos = 10;
constexpr int kWidth = 2200;
constexpr int kQuality = 85;

// Photos of 4000 x 3000 with detail everywhere (shapes and grain), so that
// the encoder and decoder meet something like a camera's picture.
const QStringList &photos()
{
    static QTemporaryDir dir;
    static QStringList paths;
    if (!paths.isEmpty())
        return paths;
    QRandomGenerator random(26);
    for (int i = 0; i < kPhotos; ++i) {
        QImage image(4000, 3000, QImage::Format_RGB32);
        image.fill(QColor::fromHsv(i * 36, 90, 200));
        QPainter painter(&image);
        for (int shape = 0; shape < 400; ++shape) {
            painter.setBrush(QColor::fromRgb(random.generate()));
            painter.drawEllipse(random.bounded(4000), random.bounded(3000), 40 + random.bounded(600), 30 + random.bounded(400));
        }
        painter.end();
        for (int y = 0; y < image.height(); y += 2) {
            auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
            for (int x = 0; x < image.width(); x += 3)
                line[x] ^= random.generate() & 0x0F0F0F;
        }
        const QString path = dir.filePath(QStringLiteral("photo-%1.jpg").arg(i));
        image.save(path, "jpeg", 92);
        paths << path;
    }
    return paths;
}

void decodeAlone(benchmark::State &state)
{
    const QStringList &paths = photos();
    for (auto _ : state) {
        for (const QString &path : paths) {
            QImageReader reader(path);
            QImage image = reader.read();
            benchmark::DoNotOptimize(image.constBits());
        }
    }
}

// What the picker does with each chosen file: pictureCopy, the copies
// removed with their owner.
void pickerCopies(benchmark::State &state)
{
    const QStringList &paths = photos();
    for (auto _ : state) {
        QObject owner;
        for (const QString &path : paths) {
            const QString copy = velmora::pictureCopy(path, kWidth, kQuality, &owner);
            benchmark::DoNotOptimize(copy.size());
        }
    }
}

BENCHMARK(decodeAlone)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(pickerCopies)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

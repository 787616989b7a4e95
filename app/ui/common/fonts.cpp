#include "ui/common/fonts.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QFontDatabase>
#include <QResource>
#include <QVariant>

#include <cstddef>

// The resources live in the static library; referencing their initialiser
// keeps the linker from dropping them. Must be outside any namespace.
static void velmoraInitAssets()
{
    Q_INIT_RESOURCE(assets);
}

namespace velmora {

namespace {

constexpr const char *kLoaded = "velmoraFontsLoaded";
constexpr const char *kBody = "velmoraBodyFamily";
constexpr const char *kHeading = "velmoraHeadingFamily";
constexpr const char *kIcons = "velmoraIconFamily";
constexpr const char *kIconsOutlined = "velmoraIconOutlinedFamily";
constexpr const char *kIconsLoaded = "velmoraIconFontLoaded";
constexpr const char *kIconsOutlinedLoaded = "velmoraIconOutlinedFontLoaded";

QString family(const char *property, const char *fallback)
{
    if (QCoreApplication *app = QCoreApplication::instance()) {
        const QString name = app->property(property).toString();
        if (!name.isEmpty())
            return name;
    }
    return QString::fromLatin1(fallback);
}

QFont sized(const QString &family, qreal size, int weight)
{
    QFont font(family);
    font.setPixelSize(qMax(1, qRound(size)));
    font.setWeight(QFont::Weight(weight));
    return font;
}

} // namespace

void ensureAssets()
{
    velmoraInitAssets();
}

namespace {

struct FontFile {
    const char *path;
    const char *property; // where the family name is kept
};

// Registers one font file of the app's resources; its id, or -1. The font
// files are stored uncompressed (assets.qrc), so the font database reads
// each where the program holds it rather than a copy made on the heap;
// the resources stay for the program's life, as the database does.
int addFont(const char *path)
{
    const QResource resource(QString::fromLatin1(path));
    if (resource.isValid() && resource.compressionAlgorithm() == QResource::NoCompression && resource.data()
        && resource.size() > 0) {
        return QFontDatabase::addApplicationFontFromData(
            QByteArray::fromRawData(reinterpret_cast<const char *>(resource.data()), qsizetype(resource.size())));
    }
    return QFontDatabase::addApplicationFont(QString::fromLatin1(path));
}

// Registers the files once per application object (the outcome is kept in
// the property `loadedProperty`); true when every file loaded.
template <std::size_t N>
bool registerOnce(const char *loadedProperty, const FontFile (&files)[N])
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app)
        return false;
    const QVariant loaded = app->property(loadedProperty);
    if (loaded.isValid())
        return loaded.toBool();
    ensureAssets();

    bool all = true;
    for (const FontFile &file : files) {
        const int id = addFont(file.path);
        const QStringList families = id < 0 ? QStringList() : QFontDatabase::applicationFontFamilies(id);
        if (families.isEmpty()) {
            all = false;
            continue;
        }
        // The first name is the typographic family ("Inter", "Plus Jakarta Sans").
        if (!app->property(file.property).isValid())
            app->setProperty(file.property, families.first());
    }
    app->setProperty(loadedProperty, all);
    return all;
}

// The icon fonts are the largest files and the splash shows no icon, so each
// is registered when the first icon of its own is asked for, not at start:
// few screens draw an outlined icon.
bool loadIconFont(bool outlined)
{
    static const FontFile filled[] = {{":/assets/fonts/MaterialIcons-Regular.ttf", kIcons}};
    static const FontFile outline[] = {{":/assets/fonts/MaterialIconsOutlined-Regular.woff", kIconsOutlined}};
    return outlined ? registerOnce(kIconsOutlinedLoaded, outline) : registerOnce(kIconsLoaded, filled);
}

} // namespace

bool loadFonts()
{
    // All TrueType: the statement's and the poster's PDFs are painted in
    // them, and the PDF writer embeds TrueType outlines as selectable text.
    static const FontFile files[] = {
        {":/assets/fonts/Inter-500.ttf", kBody},
        {":/assets/fonts/Inter-600.ttf", kBody},
        {":/assets/fonts/Inter-700.ttf", kBody},
        {":/assets/fonts/PlusJakartaSans-800.ttf", kHeading},
    };
    return registerOnce(kLoaded, files);
}

QString bodyFamily()
{
    return family(kBody, "Inter");
}

QString headingFamily()
{
    return family(kHeading, "Plus Jakarta Sans");
}

QString iconFamily(bool outlined)
{
    loadIconFont(outlined);
    return outlined ? family(kIconsOutlined, "Material Icons Outlined") : family(kIcons, "Material Icons");
}

QFont bodyFont(qreal size, int weight)
{
    return sized(bodyFamily(), size, weight);
}

QFont headingFont(qreal size)
{
    return sized(headingFamily(), size, QFont::ExtraBold);
}

} // namespace velmora

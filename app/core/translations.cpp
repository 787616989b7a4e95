/*
 * Looks up texts of the built-in table through a hash index built on first use, and fills "{name}"
 * placeholders in a text.
 */
#include "core/translations.h"

#include <QHash>

#include <algorithm>

#include <string_view>

namespace velmora {

namespace {

const QHash<QString, const TranslationEntry *> &index()
{
    // Built once, on the first call, from all kTranslationCount entries; later calls reuse the
    // same map.
    static const QHash<QString, const TranslationEntry *> table = [] {
        QHash<QString, const TranslationEntry *> map;
        map.reserve(qsizetype(kTranslationCount));
        for (std::size_t i = 0; i < kTranslationCount; ++i)
            map.insert(QString::fromUtf8(kTranslations[i].key), &kTranslations[i]);
        return map;
    }();
    return table;
}

} // namespace

QString tr(const QString &lang, const QString &key)
{
    const auto found = index().constFind(key);
    if (found == index().constEnd())
        return key;
    const TranslationEntry *entry = found.value();
    // Only "sw" picks the Swahili column; any other language gets the English one.
    return QString::fromUtf8(lang == QLatin1String("sw") ? entry->sw : entry->en);
}

QString fill(const QString &text, std::initializer_list<std::pair<QString, QString>> values)
{
    QString out;
    out.reserve(text.size());
    qsizetype i = 0;
    while (i < text.size()) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('{')) {
            // indexOf gives -1 when no "}" follows, so an unclosed "{" is copied as plain text.
            const qsizetype close = text.indexOf(QLatin1Char('}'), i + 1);
            if (close > i) {
                // Example: in "{{a}" the first "{" yields the name "{a", which has no value, so
                // that "{" is copied and the scan goes on to "{a}".
                const QStringView name = QStringView(text).mid(i + 1, close - i - 1);
                const auto match = std::find_if(values.begin(), values.end(),
                                                [&](const auto &pair) { return pair.first == name; });
                if (match != values.end()) {
                    out += match->second;
                    // Resumes after the "}", so the inserted value is never scanned again.
                    i = close + 1;
                    continue;
                }
            }
        }
        out += c;
        ++i;
    }
    return out;
}

} // namespace velmora

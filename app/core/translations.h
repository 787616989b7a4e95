#pragma once

#include <QString>

#include <cstddef>
#include <initializer_list>
#include <utility>

namespace velmora {

// One entry of the built-in translation table.
struct TranslationEntry {
    const char *key;
    const char *sw;
    const char *en;
};

// The whole table (defined in translation_table.cpp). Keys are unique.
extern const TranslationEntry kTranslations[];
extern const std::size_t kTranslationCount;

// Text of `key` in `lang`; the English text when the language is neither
// "sw" nor "en"; the key itself when the table lacks it.
QString tr(const QString &lang, const QString &key);

// Replaces every "{name}" in `text` with its value, in a single pass: a value
// that itself contains braces is never filled again. Placeholders without a
// value stay as they are.
QString fill(const QString &text, std::initializer_list<std::pair<QString, QString>> values);

} // namespace velmora

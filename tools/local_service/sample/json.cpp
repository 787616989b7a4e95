// JSON in and out, and the query of a request.

#include "common.h"

namespace velmora::local::sample {

namespace {

// Reads the top-level fields of a JSON object whose values are texts,
// numbers or booleans (as their text); a nested object or list is kept as
// its JSON text. Enough for the few request bodies that the sample reads.
class FieldReader {
public:
    explicit FieldReader(std::string_view json) : _s(json) {}

    // Walks the object once, left to right, with the cursor `_i`. It stops at the first piece it
    // cannot read and returns the fields gathered up to then, so malformed input gives a partial
    // or empty map. A key that appears twice keeps its last value.
    std::map<std::string, std::string> fields()
    {
        std::map<std::string, std::string> out;
        space();
        if (!eat('{'))
            return out;
        space();
        if (eat('}'))
            return out;
        while (_i < _s.size()) {
            space();
            std::string key;
            if (!string(key))
                return out;
            space();
            if (!eat(':'))
                return out;
            space();
            std::string value;
            // The value's first character picks how it is read: a quote means an unescaped text, a
            // brace or bracket means raw nested JSON, and anything else means a bare token.
            if (peek() == '"') {
                if (!string(value))
                    return out;
                out[key] = value;
            } else if (peek() == '{' || peek() == '[') {
                const std::size_t from = _i;
                if (!skipNested())
                    return out;
                out[key] = std::string(_s.substr(from, _i - from)); // a nested value as its JSON text
            } else {
                // A bare token such as true, null or 12.5 runs until a comma, a closing brace or
                // whitespace, and is stored as written; null becomes the text "null".
                const std::size_t from = _i;
                while (_i < _s.size() && _s[_i] != ',' && _s[_i] != '}' && !std::isspace(static_cast<unsigned char>(_s[_i])))
                    ++_i;
                out[key] = std::string(_s.substr(from, _i - from));
            }
            space();
            // After each value, a closing brace ends the object and anything other than a comma
            // also ends it. With a trailing comma, as in {"a":1,}, the next key read fails on the
            // brace and the loop returns.
            if (eat('}') || !eat(','))
                return out;
        }
        return out;
    }

private:
    // Returns '\0' past the end, so callers can compare the next character without checking bounds
    // first.
    char peek() const { return _i < _s.size() ? _s[_i] : '\0'; }
    bool eat(char c)
    {
        if (peek() != c)
            return false;
        ++_i;
        return true;
    }
    void space()
    {
        while (_i < _s.size() && std::isspace(static_cast<unsigned char>(_s[_i])))
            ++_i;
    }
    // Encodes one code point as one to four UTF-8 bytes. For example, 0xE9 gives 0xC0|(0xE9>>6) =
    // 0xC3, then 0x80|(0xE9&0x3F) = 0xA9.
    static void utf8(std::string &out, std::uint32_t cp)
    {
        if (cp < 0x80) {
            out += char(cp);
        } else if (cp < 0x800) {
            out += char(0xc0 | (cp >> 6));
            out += char(0x80 | (cp & 0x3f));
        } else if (cp < 0x10000) {
            out += char(0xe0 | (cp >> 12));
            out += char(0x80 | ((cp >> 6) & 0x3f));
            out += char(0x80 | (cp & 0x3f));
        } else {
            out += char(0xf0 | (cp >> 18));
            out += char(0x80 | ((cp >> 12) & 0x3f));
            out += char(0x80 | ((cp >> 6) & 0x3f));
            out += char(0x80 | (cp & 0x3f));
        }
    }
    // Reads exactly four hex digits at the cursor and moves past them. It returns false if fewer
    // than four characters remain or one of them is not hex.
    bool hex4(std::uint32_t &cp)
    {
        if (_i + 4 > _s.size())
            return false;
        cp = 0;
        for (int k = 0; k < 4; ++k) {
            const char c = _s[_i++];
            cp <<= 4;
            if (c >= '0' && c <= '9')
                cp |= std::uint32_t(c - '0');
            else if (c >= 'a' && c <= 'f')
                cp |= std::uint32_t(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F')
                cp |= std::uint32_t(c - 'A' + 10);
            else
                return false;
        }
        return true;
    }
    // Expects the cursor on an opening quote and appends the unescaped characters to `out`. It
    // returns true just past the closing quote, or false when the text ends first; this includes a
    // final lone backslash, because peek gives '\0' and the loop then exits.
    bool string(std::string &out)
    {
        if (!eat('"'))
            return false;
        while (_i < _s.size()) {
            const char c = _s[_i++];
            if (c == '"')
                return true;
            if (c != '\\') {
                out += c;
                continue;
            }
            const char e = peek();
            ++_i;
            switch (e) {
            case 'b': out += '\b'; break;
            case 'f': out += '\f'; break;
            case 'n': out += '\n'; break;
            case 'r': out += '\r'; break;
            case 't': out += '\t'; break;
            case 'u': {
                std::uint32_t cp = 0;
                if (!hex4(cp))
                    return false;
                if (cp >= 0xd800 && cp < 0xdc00 && eat('\\') && eat('u')) {
                    std::uint32_t low = 0;
                    if (!hex4(low))
                        return false;
                    cp = 0x10000 + ((cp - 0xd800) << 10) + (low - 0xdc00);
                }
                utf8(out, cp);
                break;
            }
            default: out += e; break; // " \ /
            }
        }
        return false;
    }
    // Skips one nested value and counts braces and brackets together as one depth. Texts are read
    // through string(), so a bracket inside quotes does not change the depth. It returns true with
    // the cursor just past the bracket that brings the depth back to zero.
    bool skipNested()
    {
        int depth = 0;
        while (_i < _s.size()) {
            const char c = peek();
            if (c == '"') {
                std::string ignored;
                if (!string(ignored))
                    return false;
                continue;
            }
            ++_i;
            if (c == '{' || c == '[')
                ++depth;
            else if ((c == '}' || c == ']') && --depth == 0)
                return true;
        }
        return false;
    }

    // Only a view is held, so the text given to the constructor must outlive the reader.
    std::string_view _s;
    // Shared cursor that every helper reads and advances.
    std::size_t _i = 0;
};

} // namespace

// ---------------------------------------------------------------- JSON out

std::string quoted(std::string_view text)
{
    static const char hex[] = "0123456789abcdef";
    std::string out = "\"";
    for (const char c : text) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (static_cast<unsigned char>(c) < 0x20) {
                out += "\\u00";
                out += hex[(c >> 4) & 0xf];
                out += hex[c & 0xf];
            } else {
                out += c; // UTF-8 passes through
            }
        }
    }
    out += '"';
    return out;
}

// Each item must already be JSON text. The items are joined with commas, unquoted, and an empty
// list gives [].
std::string array(const std::vector<std::string> &items)
{
    std::string out = "[";
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i > 0)
            out += ',';
        out += items[i];
    }
    return out + "]";
}

// {"success":true, then the payload's fields}
Reply ok(const JsonObject &payload)
{
    std::string body = "{\"success\":true";
    // With an empty payload no comma is added, so the body is just {"success":true}.
    if (!payload.fields().empty())
        body += "," + payload.fields();
    return Reply::json(body + "}");
}

Reply refused(int status, std::string_view message)
{
    // The body carries success false and the message, and it is sent with the given HTTP status.
    return Reply::json(JsonObject().flag("success", false).text("message", message).str(), status);
}

std::map<std::string, std::string> fieldsOf(std::string_view json)
{
    return FieldReader(json).fields();
}

// Turns '+' into a space and %XX into its byte, but only when two hex digits follow. A lone or
// short '%' is kept as it is, so "a%20b+c" becomes "a b c" and "50%" stays "50%".
std::string percentDecoded(std::string_view text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '+') {
            out += ' ';
        } else if (c == '%' && i + 2 < text.size() && std::isxdigit(static_cast<unsigned char>(text[i + 1])) &&
                   std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
            out += char(std::stoi(std::string(text.substr(i + 1, 2)), nullptr, 16));
            i += 2;
        } else {
            out += c;
        }
    }
    return out;
}

// Splits on '&' and then on the first '=' of each pair, and decodes both sides. Empty pairs from
// "&&" are skipped, a pair with no '=' gets an empty value, and a repeated key keeps its last
// value. For example, "q=a%2Bb&x" gives q = "a+b" and x = "".
std::map<std::string, std::string> queryOf(std::string_view query)
{
    std::map<std::string, std::string> out;
    while (!query.empty()) {
        const std::size_t amp = query.find('&');
        const std::string_view pair = query.substr(0, amp);
        const std::size_t eq = pair.find('=');
        if (!pair.empty())
            out[percentDecoded(pair.substr(0, eq))] = eq == std::string_view::npos ? "" : percentDecoded(pair.substr(eq + 1));
        // Moves past the '&' or, after the last pair, empties the query so the loop ends.
        query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
    }
    return out;
}

} // namespace velmora::local::sample

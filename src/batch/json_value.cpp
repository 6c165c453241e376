/*
 * Parses JSON text into a json_value tree by recursive descent, and gives lookups that fall back
 * to null, NaN or an empty string instead of throwing. parse_json runs one parser over the whole
 * text by calling value at depth 0. value branches on the first character and recurses into object
 * members and array items one depth deeper, while string decodes escapes, surrogate pairs
 * included, into UTF-8. Every malformed case ends in fail, which throws batch_error with the
 * source name and the byte offset reached.
 */
#include "batch/json_value.h"

#include <cmath>
#include <cstdlib>
#include <limits>

#include "batch/error.h"

namespace basetrim::batch {

// A non-object or an absent key returns a function-local static null, so lookups chain as
// v["a"]["b"] without checks and the reference stays valid for the program's life.
const json_value& json_value::operator[](const std::string& key) const {
    static const json_value none;
    if (type != kind::object) return none;
    const auto it = members.find(key);
    return it == members.end() ? none : it->second;
}

double json_value::num() const {
    return type == kind::number ? number : std::numeric_limits<double>::quiet_NaN();
}

// Returning a reference needs an object that outlives the call, hence the static empty string.
const std::string& json_value::str() const {
    static const std::string none;
    return type == kind::string ? text : none;
}

namespace {

// Holds references to the text and its source name, so both must outlive the parser; at is the
// offset of the next unread byte, and each method moves it past what it consumes.
struct parser {
    const std::string& s;
    const std::string& where;
    size_t at = 0;

    // The offset is where parsing stopped, so the text before it was read without complaint.
    [[noreturn]] void fail(const std::string& what) const {
        throw batch_error(where + ": not JSON (" + what + " at byte " + std::to_string(at) + ")");
    }
    // Only the four JSON whitespace characters are skipped; any other byte stops it.
    void blanks() {
        while (at < s.size() && (s[at] == ' ' || s[at] == '\t' || s[at] == '\n' || s[at] == '\r')) ++at;
    }
    // Consumes w only on a full match at at; compare clips its count at the end of the text, so a
    // truncated "tru" is a mismatch and nothing is read past the end.
    bool word(const char* w) {
        const std::string_view v(w);
        if (s.compare(at, v.size(), v) != 0) return false;
        at += v.size();
        return true;
    }
    // Encodes a code point as 1 to 4 UTF-8 bytes; e.g. 0xe9 is below 0x800 and gives
    // 0xc0|(0xe9>>6) = 0xc3, then 0x80|(0xe9&0x3f) = 0xa9.
    static void utf8(std::string& out, unsigned cp) {
        if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else if (cp < 0x800) {
            out += static_cast<char>(0xc0 | (cp >> 6));
            out += static_cast<char>(0x80 | (cp & 0x3f));
        } else if (cp < 0x10000) {
            out += static_cast<char>(0xe0 | (cp >> 12));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3f));
            out += static_cast<char>(0x80 | (cp & 0x3f));
        } else {
            out += static_cast<char>(0xf0 | (cp >> 18));
            out += static_cast<char>(0x80 | ((cp >> 12) & 0x3f));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3f));
            out += static_cast<char>(0x80 | (cp & 0x3f));
        }
    }
    // Reads exactly four hex digits of either case, shifting four bits per digit, so "00e9" gives
    // 0xe9; the length check comes first so the loop cannot index past the text.
    unsigned hex4() {
        if (at + 4 > s.size()) fail("a short \\u escape");
        unsigned v = 0;
        for (int k = 0; k < 4; ++k) {
            const char c = s[at++];
            v <<= 4;
            if (c >= '0' && c <= '9') v |= static_cast<unsigned>(c - '0');
            else if (c >= 'a' && c <= 'f') v |= static_cast<unsigned>(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F') v |= static_cast<unsigned>(c - 'A' + 10);
            else fail("a bad \\u escape");
        }
        return v;
    }
    // Called with at on the opening quote and returns with at just past the closing one; bytes at
    // or above 0x80 are copied unchanged, so UTF-8 input passes straight through.
    std::string string() {
        ++at;  // the opening quote
        std::string out;
        for (;;) {
            if (at >= s.size()) fail("an unterminated string");
            const char c = s[at++];
            if (c == '"') return out;
            // JSON does not allow unescaped bytes below 0x20 inside a string.
            if (static_cast<unsigned char>(c) < 0x20) fail("a control character in a string");
            if (c != '\\') {
                out += c;
                continue;
            }
            if (at >= s.size()) fail("an unterminated string");
            const char e = s[at++];
            switch (e) {
            case '"': out += '"'; break;
            case '\\': out += '\\'; break;
            case '/': out += '/'; break;
            case 'b': out += '\b'; break;
            case 'f': out += '\f'; break;
            case 'n': out += '\n'; break;
            case 'r': out += '\r'; break;
            case 't': out += '\t'; break;
            case 'u': {
                unsigned cp = hex4();
                if (cp >= 0xd800 && cp < 0xdc00 && s.compare(at, 2, "\\u") == 0) {
                    at += 2;
                    const unsigned lo = hex4();
                    cp = lo >= 0xdc00 && lo < 0xe000 ? 0x10000 + ((cp - 0xd800) << 10) + (lo - 0xdc00) : 0xfffd;
                }
                utf8(out, cp);
                break;
            }
            default: fail("a bad escape");
            }
        }
    }
    // depth counts the enclosing objects and arrays, and the limit bounds the recursion on deeply
    // nested input. Each call skips leading whitespace but leaves trailing whitespace to its
    // caller.
    json_value value(int depth) {
        if (depth > 64) fail("nesting too deep");
        blanks();
        if (at >= s.size()) fail("the end of the text");
        json_value v;
        const char c = s[at];
        if (c == '{') {
            v.type = json_value::kind::object;
            ++at;
            blanks();
            if (at < s.size() && s[at] == '}') {
                ++at;
                return v;
            }
            for (;;) {
                blanks();
                if (at >= s.size() || s[at] != '"') fail("a missing member name");
                std::string key = string();
                blanks();
                if (at >= s.size() || s[at] != ':') fail("a missing ':'");
                ++at;
                // A repeated key overwrites the earlier value, so the last one wins.
                v.members[key] = value(depth + 1);
                blanks();
                if (at < s.size() && s[at] == ',') {
                    ++at;
                    continue;
                }
                if (at < s.size() && s[at] == '}') {
                    ++at;
                    return v;
                }
                fail("a missing ',' or '}'");
            }
        }
        if (c == '[') {
            v.type = json_value::kind::array;
            ++at;
            blanks();
            if (at < s.size() && s[at] == ']') {
                ++at;
                return v;
            }
            for (;;) {
                v.items.push_back(value(depth + 1));
                blanks();
                if (at < s.size() && s[at] == ',') {
                    ++at;
                    continue;
                }
                if (at < s.size() && s[at] == ']') {
                    ++at;
                    return v;
                }
                fail("a missing ',' or ']'");
            }
        }
        if (c == '"') {
            v.type = json_value::kind::string;
            v.text = string();
            return v;
        }
        // The literals are matched by prefix alone, so in "trueX" the X is left for the caller to
        // reject.
        if (word("true")) {
            v.type = json_value::kind::boolean;
            v.b = true;
            return v;
        }
        if (word("false")) {
            v.type = json_value::kind::boolean;
            return v;
        }
        if (word("null")) return v;
        // The scan takes any run of number characters, then strtod decides what they mean; a run
        // it cannot consume entirely, such as "1-2", fails.
        if (c == '-' || (c >= '0' && c <= '9')) {
            const size_t start = at;
            while (at < s.size() && (std::string_view("+-.eE0123456789").find(s[at]) != std::string_view::npos)) ++at;
            const std::string num = s.substr(start, at - start);
            char* end = nullptr;
            v.number = std::strtod(num.c_str(), &end);
            if (end != num.c_str() + num.size()) fail("a bad number");
            v.type = json_value::kind::number;
            return v;
        }
        fail("an unexpected character");
    }
};

}  // namespace

// Only whitespace may follow the value: for "{} {}" the object ends at byte 2, whitespace is
// skipped, and parsing fails at byte 3.
json_value parse_json(const std::string& text, const std::string& where) {
    parser p{text, where};
    json_value v = p.value(0);
    p.blanks();
    if (p.at != text.size()) p.fail("text after the value");
    return v;
}

}  // namespace basetrim::batch

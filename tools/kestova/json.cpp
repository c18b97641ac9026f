// SPDX-License-Identifier: MIT
// Copyright the kestova developers
#include "json.h"

#include "text.h"

#include <algorithm>
#include <cstdio>

namespace kestova_tool {

// Builds JSON values as trees and writes them as compact text. Object members sit in keys_ and
// items_ at equal indexes, so the two must grow together; replacing a member keeps its place. Two
// recursive writers, one to a string and one to a FILE, produce the text, passing keys and strings
// through append_json_string. The stream class splices a head object, an array and a tail object
// into one document on stdout, and needs its constructor first, then the pushes, then end.
json &json::set(std::string_view key, json value) {
    for (size_t i = 0; i < keys_.size(); ++i)
        if (keys_[i] == key) {
            items_[i] = std::move(value);
            return *this;
        }
    keys_.emplace_back(key);
    items_.push_back(std::move(value));
    return *this;
}

json &json::push(json value) {
    items_.push_back(std::move(value));
    return *this;
}

json &json::merge(const json &other) {
    // Going through set means that a key present in both takes other's value but keeps its old
    // position.
    for (size_t i = 0; i < other.keys_.size(); ++i) set(other.keys_[i], other.items_[i]);
    return *this;
}

std::string json::dump() const {
    std::string out;
    write(out);
    return out;
}

void json::write(std::string &out) const {
    switch (type_) {
    case type::null: out += "null"; break;
    case type::boolean:
    case type::number: out += text_; break;
    case type::string:
        out += '"';
        append_json_string(out, text_);
        out += '"';
        break;
    case type::array:
        out += '[';
        for (size_t i = 0; i < items_.size(); ++i) {
            if (i) out += ',';
            items_[i].write(out);
        }
        out += ']';
        break;
    case type::object:
        out += '{';
        for (size_t i = 0; i < items_.size(); ++i) {
            if (i) out += ',';
            out += '"';
            append_json_string(out, keys_[i]);
            out += "\":";
            items_[i].write(out);
        }
        out += '}';
        break;
    }
}

void json::print(FILE *f) const { write(f); }

void json::write(FILE *f) const {
    // The unlocked call skips the stream's lock, so no other thread may use f meanwhile.
    auto put = [f](std::string_view t) { fwrite_unlocked(t.data(), 1, t.size(), f); };
    switch (type_) {
    case type::string: {
        put("\"");
        // A piece never ends inside a UTF-8 sequence.
        std::string piece;
        std::string_view rest = text_;
        while (!rest.empty()) {
            // If the byte after the cut is a continuation byte, the cut moves back, at most three
            // bytes, as a sequence has at most four. A three-byte character starting at offset
            // 65535 makes n 65535 and goes whole into the next piece; split, its halves would each
            // be replaced by U+FFFD. Keeping n at 1 or more ensures progress.
            size_t n = std::min<size_t>(rest.size(), 65536);
            for (int back = 0; back < 3 && n < rest.size() && n > 1 &&
                               (static_cast<unsigned char>(rest[n]) & 0xc0) == 0x80;
                 ++back)
                --n;
            piece.clear();
            append_json_string(piece, rest.substr(0, n));
            put(piece);
            rest.remove_prefix(n);
        }
        put("\"");
        break;
    }
    case type::array:
        put("[");
        for (size_t i = 0; i < items_.size(); ++i) {
            if (i) put(",");
            items_[i].write(f);
        }
        put("]");
        break;
    case type::object:
        put("{");
        for (size_t i = 0; i < items_.size(); ++i) {
            std::string key = i ? ",\"" : "\"";
            append_json_string(key, keys_[i]);
            put(key + "\":");
            items_[i].write(f);
        }
        put("}");
        break;
    // Booleans and numbers hold their literal in text_; null leaves it empty.
    default: put(text_.empty() ? "null" : text_);
    }
}

json_stream::json_stream(const json &head, const char *key) {
    std::string text = head.dump();
    text.pop_back();  // the closing brace
    // A head of {"a":1} becomes {"a":1, before the key is added; an empty one is just "{" and
    // takes no comma.
    if (text.size() > 1) text += ',';
    text += '"';
    append_json_string(text, key);
    text += "\":[";
    std::fputs(text.c_str(), stdout);
}

void json_stream::push(const json &element) {
    if (!first_) putc_unlocked(',', stdout);
    first_ = false;
    element.print(stdout);
}

void json_stream::end(const json &tail) {
    std::string text = tail.dump();  // "{...}": its members follow the array
    // The opening brace is overwritten: {"ok":true} turns into ,"ok":true} after the "]". An empty
    // tail becomes "}}" here and loses one brace below.
    text[0] = text.size() > 2 ? ',' : '}';
    if (text.size() <= 2) text.pop_back();
    text = "]" + text + "\n";
    std::fwrite(text.data(), 1, text.size(), stdout);
}

namespace {

// Length of the well-formed UTF-8 sequence at s[i], or 0.
size_t utf8_length(std::string_view s, size_t i) {
    auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    unsigned char c = byte(i);
    size_t n;
    unsigned lo = 0x80, hi = 0xbf;  // range of the second byte
    // 0xc0 and 0xc1 could only begin overlong forms, and leads above 0xf4 would pass U+10FFFF, so
    // both fall through to 0.
    if (c >= 0xc2 && c <= 0xdf) n = 2;
    else if (c >= 0xe0 && c <= 0xef) {
        n = 3;
        if (c == 0xe0) lo = 0xa0;
        if (c == 0xed) hi = 0x9f;  // no surrogates
    } else if (c >= 0xf0 && c <= 0xf4) {
        n = 4;
        if (c == 0xf0) lo = 0x90;
        if (c == 0xf4) hi = 0x8f;
    } else
        return 0;
    if (i + n > s.size()) return 0;
    if (byte(i + 1) < lo || byte(i + 1) > hi) return 0;
    for (size_t k = 2; k < n; ++k)
        if ((byte(i + k) & 0xc0) != 0x80) return 0;
    return n;
}

}  // namespace

void append_json_string(std::string &out, std::string_view s) {
    for (size_t i = 0; i < s.size();) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        if (c >= 0x80) {
            size_t n = utf8_length(s, i);
            if (n == 0) {
                // One replacement for each bad byte, then a fresh start at the next: a cut-off e2
                // 82 at the end gives two.
                out += "\\ufffd";
                ++i;
            } else {
                out.append(s, i, n);
                i += n;
            }
            continue;
        }
        append_escaped(out, c, "\\u%04x");
        ++i;
    }
}

}  // namespace kestova_tool

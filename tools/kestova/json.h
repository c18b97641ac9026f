/* SPDX-License-Identifier: MIT */
/* Copyright the kestova developers */
// A small JSON value for the --json output: built up by the subcommands,
// written once at the end.  Numbers are kept as their decimal text, so
// that every integer type (u64 included) prints exactly.
#pragma once

#include <concepts>
#include <cstdio>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kestova_tool {

class json {
public:
    json() = default;  // null
    json(bool b) : type_(type::boolean), text_(b ? "true" : "false") {}
    template <std::integral T>
        requires(!std::same_as<T, bool> && !std::same_as<T, char>)
    json(T v) : type_(type::number), text_(std::to_string(v)) {}
    json(std::string s) : type_(type::string), text_(std::move(s)) {}
    json(std::string_view s) : json(std::string(s)) {}
    json(const char *s) : json(std::string(s)) {}

    static json array() { return json(type::array); }
    static json object() { return json(type::object); }

    // Object member (replaces a member of the same key) and array element.
    json &set(std::string_view key, json value);
    json &push(json value);
    // Every member of the object other, in its order.
    json &merge(const json &other);

    bool is_null() const { return type_ == type::null; }

    // Compact text, one line.
    std::string dump() const;
    // The same text written to f a piece at a time, so that a long string
    // is never held twice.
    void print(FILE *f) const;

private:
    enum class type { null, boolean, number, string, array, object };
    explicit json(type t) : type_(t) {}
    void write(std::string &out) const;
    void write(FILE *f) const;

    type type_ = type::null;
    std::string text_;                 // scalar text
    std::vector<std::string> keys_;    // object keys, parallel to items_
    std::vector<json> items_;          // array elements or object values
};

// One JSON document written as it grows: the members of head, then an
// array under key whose elements come one by one, then the members of the
// tail.  Nothing but the element being written is held.
class json_stream {
public:
    json_stream(const json &head, const char *key);
    void push(const json &element);
    void end(const json &tail);

private:
    bool first_ = true;
};

// s as the body of a JSON string: quotes, backslashes and control bytes
// escaped; bytes that are not UTF-8 become U+FFFD.
void append_json_string(std::string &out, std::string_view s);

}  // namespace kestova_tool

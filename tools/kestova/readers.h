/* SPDX-License-Identifier: MIT */
/* Copyright the kestova developers */
// The word kinds of "parse" and "route" and the number kinds of "name":
// each calls one of the library's readers or number-to-name conversions
// (the noted variants where the library has one) and records what it made
// of the word, its remarks and, for a refusal, its reason.
#pragma once

#include "json.h"

#include <string>
#include <string_view>
#include <vector>

namespace kestova_tool {

// Options of the readers; each kind says which of them it takes.
enum reader_option : unsigned {
    takes_base = 1u,    // --base N: the number base handed to the library
    takes_family = 2u,  // --family F: the address family asked for
    takes_len = 4u,     // --len N: the size of the output buffer in bytes
    quiet = 8u,         // the reader never writes on standard error
};

struct read_options {
    int base = 0;
    int family = 0;  // AF_UNSPEC
    int len = -1;    // -1: the kind's own default
};

// A remark on an accepted word, or the reason for a refusal: a stable code
// for scripts and a text for people.
struct remark {
    std::string code;
    std::string text;
};

// What the library made of one word.
struct reading {
    bool ok = false;
    std::vector<std::string> lines;  // for people: the result, then details
    std::vector<remark> notes;       // remarks on an accepted word
    remark reason;                   // why the word was refused
    std::string diagnostic;          // what the library wrote on standard error
    json fields = json::object();

    void note(std::string code, std::string text) {
        notes.push_back({std::move(code), std::move(text)});
    }
    void refuse(std::string code, std::string text) {
        ok = false;
        reason = {std::move(code), std::move(text)};
    }
};

struct word_kind {
    const char *name;
    const char *what;  // "an unsigned 8-bit number (0..255)"
    unsigned options;
    void (*read)(const char *word, const read_options &, reading &);
};

struct number_kind {
    const char *name;
    const char *what;
    bool unsigned32;  // the number is read as unsigned 32-bit, else as int
    void (*name_of)(long long number, reading &);
};

// The kinds this build offers, in the order help lists them.
const std::vector<word_kind> &word_kinds();
const std::vector<number_kind> &number_kinds();
const word_kind *find_word_kind(const std::string &name);
const number_kind *find_number_kind(const std::string &name);

// Runs the reader of kind on word.
reading read_word(const word_kind &kind, const char *word, const read_options &o);

// Reads word as the number of kind (base 0) and converts it to its name.
reading name_number(const number_kind &kind, const char *word);

// The name tables answer from the files in dir instead of the library's
// directory, each loaded by the library's loader before its first use.
void answer_from(const std::string &dir);

// "kestova: KIND: "WORD" refused: REASON" for a refused reading, with
// "WHERE: " before the word when where is not empty ("line 3"); a word
// longer than 64 bytes is cut (quote_cut).
void print_refusal(const char *kind, std::string_view word, const reading &r,
                   const std::string &where = {});

}  // namespace kestova_tool

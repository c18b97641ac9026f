/* SPDX-License-Identifier: MIT */
/* Copyright the kestova developers */
// The subcommands: each takes the arguments after its own name and returns
// the exit status.
#pragma once

namespace kestova_tool {

int route_command(int argc, char **argv);
int parse_command(int argc, char **argv);
int name_command(int argc, char **argv);
int match_command(int argc, char **argv);
int grep_command(int argc, char **argv);
int check_command(int argc, char **argv);
int batch_command(int argc, char **argv);
int hz_command(int argc, char **argv);

// The family named by --family F (unchanged when f is null); prints a
// usage error and returns false for a name it does not know.
bool read_family(const char *command, const char *f, int &family);

// Writes the JSON document on standard output, one line.
class json;
void print_json(const json &document);

}  // namespace kestova_tool

#pragma once

#include <iosfwd>
#include <string_view>

namespace tools {

// Writes one line of a tool's output or messages, ends it and flushes it.
// A line may carry text from outside (a received file's name, a path from
// the command line, a library's error text), which may hold any byte: its
// control bytes are written as the glyphs a DOS screen shows for them, so
// that none acts on the user's terminal as an escape and none breaks the
// line in two.
void write_line(std::ostream& out, std::string_view line);

// Writes, as write_line() does, a line of what the tool exists to print
// (which key restored a picture, where a received one went). One that
// cannot be written (a full disk, a closed output) fails with the DOS
// message of the host's error, naming `out_name` ("standard output"): the
// tool must not end as if the line had been given.
void write_result_line(std::ostream& out, std::string_view line, std::string_view out_name = "standard output");

}  // namespace tools

// Header lines: the lines of text before the numbers of a time-history file.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/limits.h"
#include "core/output.h"
#include "core/text_in.h"

namespace basetrim {

// True when the line holds a letter or one of ! # $ % ^ & * / > < ? = ; @,
// where an E (an e) counts only if the line holds neither "E+" nor "E-"
// (neither "e+" nor "e-").
bool looks_like_text(std::string_view line);

// Most lines the header scan reads, a line longer than 299 characters
// counting once per 299 characters: ten times the sample capacity, so a
// record of up to ten million lines is still read (its first max_samples
// samples used), while an endless input such as /dev/zero is refused.
inline constexpr int64_t max_scan_lines = 10 * static_cast<int64_t>(max_samples);

// Scans the whole input file; the header is every line up to the last one
// that looks like text. Rewinds, prints the count and echoes the header
// lines, leaving the file at the first line after them. Returns the count.
// Stops the run when the file cannot be read or rewound, or holds more than
// `max_lines` lines.
int64_t count_header_lines(text_in& in, out_text& con, int64_t max_lines = max_scan_lines);

}  // namespace basetrim

// The readers behind channels.h, each on a file's text (or, for .mat, its
// path), and the helpers they share. Private to src/input and the fuzz
// targets.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "input/channels.h"

namespace basetrim::channel_readers {

// Throws record_error "<where>: <what>", where = "drop.csv, line 7".
[[noreturn]] void fail(const std::string& where, const std::string& what);

// The whole file; record_error when it cannot be read.
std::string read_text(const std::string& path);

// A field as a number: surrounding white space allowed, the rest read by
// strtod as a whole; `decimal` ',' reads a decimal comma. False when the
// field is empty or not a number.
bool parse_number(std::string_view field, char decimal, double& value);

// `s` in double quotes for a message, control characters escaped, at most
// about 40 characters shown.
std::string in_quotes(std::string_view s);

std::string_view trim(std::string_view s);

// The lines of a text one by one, without their line ends ("\n", "\r\n").
class line_reader {
public:
    explicit line_reader(std::string_view text) : text_(text) {}
    bool next(std::string_view& line) {
        if (pos_ >= text_.size()) return false;
        size_t end = text_.find('\n', pos_);
        if (end == std::string_view::npos) end = text_.size();
        line = text_.substr(pos_, end - pos_);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        pos_ = end + 1;
        ++number_;
        return true;
    }
    int64_t number() const { return number_; }  // 1-based, of the last line read

private:
    std::string_view text_;
    size_t pos_ = 0;
    int64_t number_ = 0;
};

// The fields of a line between `separator`s (no quoting).
std::vector<std::string_view> split(std::string_view line, char separator);

// A channel as a reader found it, before the checks every channel passes.
struct found_channel {
    channel_data data;
    // Where sample i (its time when `time`) stands: "line 31, column 2".
    std::function<std::string(size_t i, bool time)> place;
};

// The checks: at least 2 samples, every time and value finite, the times
// increasing. Throws record_error naming the place of the first fault.
void check_samples(const found_channel& channel);

// The 0-based position in `channels` of the channel `selector` names: its
// name, else its 1-based index. Throws record_error naming the file.
size_t pick_channel(const std::string& file, const std::vector<channel_info>& channels, const std::string& selector);

// LabVIEW measurement text.
std::vector<channel_info> lvm_channels(const std::string& file, std::string_view text);
found_channel lvm_channel(const std::string& file, std::string_view text, const std::string& selector);

// CSV (separator ',') and TSV ('\t') with a header row.
std::vector<channel_info> delimited_channels(const std::string& file, std::string_view text, char separator);
found_channel delimited_channel(const std::string& file, std::string_view text, char separator, const std::string& selector,
                                const read_options& options);

// MATLAB .mat through libmatio.
std::vector<channel_info> mat_channels(const std::string& path);
found_channel mat_channel(const std::string& path, const std::string& selector, const read_options& options);

// basetrim's own two-column text: one channel named after the file.
std::vector<channel_info> two_column_channels(const std::string& file, std::string_view text);
found_channel two_column_channel(const std::string& file, std::string_view text, const std::string& selector);

}  // namespace basetrim::channel_readers

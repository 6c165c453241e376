// CSV and TSV with a row of column names: fields quoted as RFC 4180 has it
// (a quoted field may hold the separator, line breaks and doubled quotes),
// a time column when a column is named so, units in brackets or
// parentheses after a column's name ("accel [g]", "a (m/s^2)").
#include <algorithm>
#include <array>
#include <cmath>
#include <memory>

#include "input/channel_readers.h"

namespace basetrim::channel_readers {

namespace {

std::string at_line(const std::string& file, int64_t line) { return file + ", line " + std::to_string(line); }
std::string at_field(const std::string& file, int64_t line, size_t column) {
    return at_line(file, line) + ", column " + std::to_string(column + 1);
}

// The records of the text one by one.
class record_reader {
public:
    record_reader(const std::string& file, std::string_view text, char separator)
        : file_(file), text_(text), separator_(separator) {
        // A byte order mark, as spreadsheet programs write it, is no part of the first name.
        if (text_.substr(0, 3) == "\xEF\xBB\xBF") pos_ = 3;
    }

    // The next record's fields and the line it starts on; false at the end.
    bool next(std::vector<std::string>& fields, int64_t& start_line) {
        // After the last record's newline the position stands at the end, so a final newline adds
        // no empty record, and an empty text yields none.
        if (pos_ >= text_.size()) return false;
        fields.clear();
        // The start line is taken before any field is read, so a record whose quoted field spans
        // lines is reported at the line it begins on.
        start_line = line_;
        for (;;) {
            std::string field;
            // A field counts as quoted only when its very first character is a quote; a quote
            // later in an unquoted field stays part of its text.
            if (pos_ < text_.size() && text_[pos_] == '"') {
                ++pos_;
                for (;;) {
                    if (pos_ >= text_.size()) fail(at_line(file_, start_line), "a quoted field is not closed");
                    const char c = text_[pos_++];
                    if (c == '"') {
                        // A doubled quote inside quotes is one literal quote: the cell "a""b"
                        // reads as a"b.
                        if (pos_ < text_.size() && text_[pos_] == '"') {
                            field += '"';
                            ++pos_;
                            continue;
                        }
                        break;
                    }
                    // Line breaks inside quotes still advance the line count, so the records after
                    // them are reported at their true lines.
                    if (c == '\n') ++line_;
                    field += c;
                }
                // Only the separator or the end of the record may follow.
                if (pos_ < text_.size() && text_[pos_] != separator_ && text_[pos_] != '\n' &&
                    !(text_[pos_] == '\r' && (pos_ + 1 == text_.size() || text_[pos_ + 1] == '\n')))
                    fail(at_field(file_, line_, fields.size()), "text after the closing quote of a quoted field");
            } else {
                // An unquoted field runs to the next separator or newline; a TSV field may hold
                // commas and a CSV field may hold tabs.
                const size_t end = text_.find_first_of(separator_ == '\t' ? "\t\n" : ",\n", pos_);
                field.assign(text_.substr(pos_, (end == std::string_view::npos ? text_.size() : end) - pos_));
                pos_ = end == std::string_view::npos ? text_.size() : end;
                // A carriage return just before the newline or the end of the text belongs to a
                // CRLF line ending and is dropped; one before a separator stays in the field.
                if (!field.empty() && field.back() == '\r' && (pos_ == text_.size() || text_[pos_] == '\n')) field.pop_back();
            }
            fields.push_back(std::move(field));
            // Skips the CR of a CRLF after a quoted field; after an unquoted field the position
            // already stands on a separator, a newline or the end.
            if (pos_ < text_.size() && text_[pos_] == '\r') ++pos_;
            // A last record without a final newline ends here.
            if (pos_ >= text_.size()) return true;
            if (text_[pos_] == '\n') {
                ++pos_;
                ++line_;
                return true;
            }
            ++pos_;  // the separator
            // A separator as the text's last byte means one more, empty field ("a,b," gives three
            // fields). No further pass runs to add it, so it is added here; when a newline follows
            // the separator, the next pass adds it instead.
            if (pos_ >= text_.size()) {
                fields.emplace_back();
                return true;
            }
        }
    }

private:
    const std::string& file_;
    std::string_view text_;
    char separator_;
    // Index into text_ of the next unread byte.
    size_t pos_ = 0;
    // 1-based number of the line that pos_ stands on.
    int64_t line_ = 1;
};

// Only an empty or whitespace-only line is blank; a row of bare separators (",,") has several
// fields and is treated as data.
bool blank(const std::vector<std::string>& fields) { return fields.size() == 1 && trim(fields[0]).empty(); }

std::string lower(std::string_view s) {
    std::string out(s);
    // The cast to unsigned char keeps bytes above 127 inside the range std::tolower accepts.
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// One header cell, split into its name and unit.
struct column {
    std::string cell;  // as written
    std::string name;  // without the unit
    std::string unit;  // from brackets or parentheses at its end
};

// Only a cell that ends in ] or ) has a unit, taken from the last matching opening bracket, which
// must not be the first character. "accel [g]" gives name accel and unit g; "[g]" keeps the whole
// cell as its name.
column column_of(std::string_view cell) {
    column c;
    c.cell = std::string(trim(cell));
    c.name = c.cell;
    if (c.cell.size() >= 2) {
        const char close = c.cell.back();
        const char open = close == ']' ? '[' : close == ')' ? '(' : '\0';
        const size_t at = open ? c.cell.rfind(open) : std::string::npos;
        if (at != std::string::npos && at > 0) {
            // The unit lies between the bracket at `at` and the last character: for "accel [g]" (9
            // bytes, bracket at 6) this is substr(7, 1), which is "g".
            c.unit = std::string(trim(std::string_view(c.cell).substr(at + 1, c.cell.size() - at - 2)));
            c.name = std::string(trim(std::string_view(c.cell).substr(0, at)));
        }
    }
    return c;
}

// The name is compared without its unit and case-insensitively, so "Time [ms]" is a time column
// and "time2" is not.
bool is_time_name(const std::string& name) {
    static constexpr std::array<std::string_view, 5> names = {"time", "t", "x_value", "seconds", "time_s"};
    const std::string n = lower(name);
    return std::find(names.begin(), names.end(), n) != names.end();
}

// The header row, the columns and the time column.
struct table {
    // Line of the names row, for messages.
    int64_t header_line = 0;
    std::vector<column> columns;
    // Index into columns of the time column; -1 when no column has a time name.
    int time_column = -1;
    double time_scale = 1;         // the time column's unit in seconds, as a divisor
    // Every column but the time column, in file order; data channel k (0-based) is
    // columns[channels[k]].
    std::vector<size_t> channels;  // the data columns
};

// Blank records before the names row are skipped. The row is refused only when every cell parses
// as a number, so a single text cell is enough to make it a header. Only the first time-named
// column becomes the time column; a later one is a data channel.
table read_header(const std::string& file, record_reader& records) {
    table t;
    std::vector<std::string> fields;
    int64_t line = 0;
    do {
        if (!records.next(fields, line)) fail(file, "holds no row of column names");
    } while (blank(fields));
    t.header_line = line;
    bool all_numbers = true;
    for (const std::string& cell : fields) {
        double v = 0;
        if (!parse_number(cell, '.', v)) all_numbers = false;
        t.columns.push_back(column_of(cell));
    }
    if (all_numbers) fail(at_line(file, line), "holds numbers where the names of the columns belong");
    for (size_t c = 0; c < t.columns.size(); ++c) {
        if (t.time_column < 0 && is_time_name(t.columns[c].name)) {
            t.time_column = static_cast<int>(c);
            const std::string unit = t.columns[c].unit;
            // The scale divides the cell value: under "Time [ms]" a cell of 250 becomes 0.25 s.
            if (unit.empty() || unit == "s" || unit == "sec" || unit == "seconds") t.time_scale = 1;
            else if (unit == "ms") t.time_scale = 1e3;
            else if (unit == "us" || unit == "\xC2\xB5s" || unit == "\xCE\xBCs") t.time_scale = 1e6;
            else fail(at_field(file, line, c), "the time unit " + in_quotes(unit) + " is none of s, ms and us");
        } else {
            t.channels.push_back(c);
        }
    }
    return t;
}

}  // namespace

// Counts the non-empty cells of each column over all rows after the header; cells beyond the
// header's columns are ignored, and blank rows add nothing.
std::vector<channel_info> delimited_channels(const std::string& file, std::string_view text, char separator) {
    record_reader records(file, text, separator);
    const table t = read_header(file, records);
    std::vector<int64_t> counts(t.columns.size(), 0);
    std::vector<std::string> fields;
    int64_t line = 0;
    while (records.next(fields, line))
        for (size_t c = 0; c < fields.size() && c < counts.size(); ++c)
            if (!trim(fields[c]).empty()) ++counts[c];
    std::vector<channel_info> channels;
    for (size_t k = 0; k < t.channels.size(); ++k) {
        const column& col = t.columns[t.channels[k]];
        // Indices count data columns only, so with the columns time, a, b, channel 1 is a.
        channels.push_back(channel_info{static_cast<int>(k + 1), col.name, col.unit, counts[t.channels[k]]});
    }
    return channels;
}

// Reads the text twice: once through delimited_channels for the list, then with a fresh reader and
// header from the start, because the first reader has been used up. A selector first matches a
// whole header cell exactly; otherwise pick_channel resolves it as a name or an index.
found_channel delimited_channel(const std::string& file, std::string_view text, char separator, const std::string& selector,
                                const read_options& options) {
    const std::vector<channel_info> channels = delimited_channels(file, text, separator);
    record_reader records(file, text, separator);
    const table t = read_header(file, records);
    // A column's whole header cell names it too ("accel [g]").
    size_t k = channels.size();
    // channels and t.channels run in the same order and have the same length, so j indexes both; k
    // == channels.size() means no cell has matched yet.
    for (size_t j = 0; j < t.channels.size() && k == channels.size(); ++j)
        if (t.columns[t.channels[j]].cell == selector) k = j;
    if (k == channels.size()) k = pick_channel(file, channels, selector);
    const size_t value_column = t.channels[k];
    const bool rate = t.time_column < 0;
    // A NaN rate fails the > test, and an infinite one fails isfinite, so only a positive, finite
    // rate passes.
    if (rate && !(options.sample_rate > 0 && std::isfinite(options.sample_rate)))
        fail(file, "has no time column (a column named time, t or X_Value) and no sample rate is given");

    found_channel c;
    c.data.file = file;
    c.data.name = channels[k].name;
    c.data.unit = channels[k].unit;
    auto line_numbers = std::make_shared<std::vector<int64_t>>();
    std::vector<std::string> fields;
    int64_t line = 0, ended_on = 0;
    while (records.next(fields, line)) {
        // Blank rows are skipped wherever they stand and never end the column.
        if (blank(fields)) continue;
        // A row too short to reach the value column fails, unless the column has already ended
        // with an empty cell; after that, shorter rows are allowed.
        if (value_column >= fields.size()) {
            if (ended_on != 0) continue;
            fail(at_line(file, line), "the row ends after column " + std::to_string(fields.size()) + "; the value of " +
                                          in_quotes(t.columns[value_column].cell) + " (column " +
                                          std::to_string(value_column + 1) + ") is missing");
        }
        const std::string& field = fields[value_column];
        // The first empty cell ends the column. Later rows may leave it empty or short, but a
        // value after it fails, so the samples form one run without gaps.
        if (trim(field).empty()) {
            if (ended_on == 0) ended_on = line;
            continue;
        }
        if (ended_on != 0)
            fail(at_field(file, line, value_column),
                 "a value after the column ended with an empty field on line " + std::to_string(ended_on));
        double v = 0, time = 0;
        if (!parse_number(field, '.', v)) fail(at_field(file, line, value_column), in_quotes(field) + " is not a number");
        if (rate) {
            // Without a time column, time is the count of samples already kept divided by the
            // rate: at 1000 Hz the third sample gets 0.002 s.
            time = static_cast<double>(c.data.value.size()) / options.sample_rate;
        } else {
            const size_t tc = static_cast<size_t>(t.time_column);
            // Each row that holds a value must also hold a time.
            if (tc >= fields.size() || trim(fields[tc]).empty()) fail(at_field(file, line, tc), "the time is missing");
            if (!parse_number(fields[tc], '.', time)) fail(at_field(file, line, tc), in_quotes(fields[tc]) + " is not a number");
            if (t.time_scale != 1) time = time / t.time_scale;
        }
        c.data.time.push_back(time);
        c.data.value.push_back(v);
        // One file line per sample, at the same index as time and value.
        line_numbers->push_back(line);
    }
    const int time_column = t.time_column;
    c.place = [line_numbers, value_column, time_column](size_t i, bool time) {
        const std::string at = "line " + std::to_string((*line_numbers)[i]);
        if (time && time_column < 0) return at;
        return at + ", column " + std::to_string((time ? static_cast<size_t>(time_column) : value_column) + 1);
    };
    return c;
}

}  // namespace basetrim::channel_readers

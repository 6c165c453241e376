// LabVIEW measurement text: the file header ("LabVIEW Measurement" up to
// "***End_of_Header***"), then segments, each a segment header (Channels,
// Samples, Y_Unit_Label, X0, Delta_X, ... up to "***End_of_Header***"), an
// optional row of column names and the data rows. The X columns are One (a
// time column first), No (time from X0 and Delta_X) or Multi (a time column
// before each channel).
#include <algorithm>
#include <array>
#include <memory>

#include "input/channel_readers.h"

namespace basetrim::channel_readers {

namespace {

// How the time columns of a data row are laid out; layout::value_column and time_column turn this
// into column indices.
enum class x_columns { one, no, multi };

// What one segment header declares. The next segment's keys are gathered in a separate value,
// which becomes current only at its End_of_Header line.
struct segment {
    int channels = 0;              // 0 when the header does not say
    std::vector<std::string> units;
    std::vector<double> x0, dx;    // per channel, read for X_Columns No
    int64_t header_end_line = 0;
};

// The layout of a file, as its headers and first rows give it.
struct layout {
    std::string file;
    char separator = ',';
    char decimal = '.';
    x_columns x = x_columns::one;
    int channels = 0;  // 0 until known
    std::vector<std::string> names;  // the column names row, as written
    std::vector<std::string> units;  // per channel, from the first segment

    // Column of 0-based channel k. One: time in column 0, channel 2 in column 3. No: channel 2 in
    // column 2. Multi: time and value pairs, channel 2 with time in column 4 and value in column
    // 5.
    int value_column(int k) const { return x == x_columns::one ? 1 + k : x == x_columns::no ? k : 2 * k + 1; }
    // -1 for X_Columns No: the time is computed from X0 and Delta_X instead.
    int time_column(int k) const { return x == x_columns::one ? 0 : x == x_columns::no ? -1 : 2 * k; }
    // Under X_Columns No, a names row that begins with X_Value puts each name one column to the
    // right of its values. The name is "" when the names row is absent or too short.
    std::string name(int k) const {
        int at = value_column(k);
        if (x == x_columns::no && !names.empty() && names[0] == "X_Value") ++at;
        return at < static_cast<int>(names.size()) ? names[at] : std::string();
    }
};

std::string at_line(const std::string& file, int64_t line) { return file + ", line " + std::to_string(line); }
// column is the 0-based index; messages show it 1-based.
std::string at_field(const std::string& file, int64_t line, int column) {
    return at_line(file, line) + ", column " + std::to_string(column + 1);
}

// Keys of a segment header; a row in the data that starts with one begins
// the next segment.
bool is_segment_key(std::string_view key) {
    // Matched exactly and case-sensitively against a row's trimmed first field.
    static constexpr std::array<std::string_view, 16> keys = {
        "Channels", "Samples",   "Date",      "Time",        "Y_Unit_Label",   "X_Dimension",       "X0",
        "Delta_X",  "Notes",     "Test_Name", "Test_Numbers", "UUT_Part_Number", "UUT_Serial_Number", "UUT_Name",
        "Operator", "***End_of_Header***"};
    return std::find(keys.begin(), keys.end(), key) != keys.end();
}

bool blank_row(const std::vector<std::string_view>& fields) {
    // A row of bare separators is blank too, since every one of its fields is empty after
    // trimming.
    return std::all_of(fields.begin(), fields.end(), [](std::string_view f) { return trim(f).empty(); });
}

using row_handler = std::function<void(int64_t line, const std::vector<std::string_view>& fields, const segment& seg,
                                       int segment_index)>;

// Reads the headers and hands each data row to `on_row`. Returns the layout.
layout walk(const std::string& file, std::string_view text, const row_handler& on_row) {
    layout f;
    f.file = file;
    line_reader lines(text);
    std::string_view line;
    // The first field of the first line, before any comma or tab, must be exactly "LabVIEW
    // Measurement" after trimming.
    if (!lines.next(line) || trim(line.substr(0, line.find_first_of(",\t"))) != "LabVIEW Measurement")
        fail(at_line(file, 1), "does not begin with \"LabVIEW Measurement\"");

    // The file header.
    bool ended = false;
    int64_t decimal_line = 0;
    // In the file header the key ends at the first comma or tab, whatever the declared separator;
    // the value runs from there to the next occurrence of that same character.
    while (!ended && lines.next(line)) {
        const size_t cut = line.find_first_of(",\t");
        const std::string_view key = trim(line.substr(0, cut));
        const std::string_view rest = cut == std::string_view::npos ? std::string_view() : line.substr(cut + 1);
        const std::string_view value =
            cut == std::string_view::npos ? std::string_view() : trim(rest.substr(0, rest.find(line[cut])));
        if (key == "***End_of_Header***") {
            ended = true;
        } else if (key == "Separator") {
            if (value == "Comma") f.separator = ',';
            else if (value == "Tab") f.separator = '\t';
            else fail(at_line(file, lines.number()), "the separator " + in_quotes(value) + " is neither Tab nor Comma");
        } else if (key == "Decimal_Separator") {
            // The decimal separator is the first raw character after the key. A comma value would
            // otherwise be lost when the field is split, as in "Decimal_Separator,,".
            if (rest.empty() || (rest[0] != '.' && rest[0] != ','))
                fail(at_line(file, lines.number()), "the decimal separator " + in_quotes(rest) + " is neither '.' nor ','");
            f.decimal = rest[0];
            decimal_line = lines.number();
        } else if (key == "X_Columns") {
            if (value == "One") f.x = x_columns::one;
            else if (value == "No") f.x = x_columns::no;
            else if (value == "Multi") f.x = x_columns::multi;
            else fail(at_line(file, lines.number()), "X_Columns " + in_quotes(value) + " is none of One, No and Multi");
        }
    }
    if (!ended) fail(file, "the file header does not end with a \"***End_of_Header***\" line");
    if (f.decimal == f.separator) fail(at_line(file, decimal_line), "the decimal separator is the separator, ','");

    // between: before the first segment header. header: reading a segment's keys. after_header:
    // just past End_of_Header, where a names row may come. data: reading rows.
    enum class state { between, header, after_header, data } st = state::between;
    segment seg, next;
    int segment_index = -1;
    while (lines.next(line)) {
        const int64_t n = lines.number();
        const std::vector<std::string_view> fields = split(line, f.separator);
        const std::string_view first = trim(fields[0]);
        double number = 0;
        // A first field counts as text when it is non-empty and does not parse as a number with
        // the file's decimal separator.
        const bool first_is_text = !first.empty() && !parse_number(first, f.decimal, number);
        // The first text row after a segment's End_of_Header is a names row. Only the first one in
        // the file is kept; later segments' names rows are read and skipped.
        if (st == state::after_header && first_is_text && first != "***End_of_Header***") {
            // The column names.
            if (f.names.empty())
                for (std::string_view name : fields) f.names.emplace_back(trim(name));
            st = state::data;
            continue;
        }
        // Before any segment, any text row opens a header. After that, only a row beginning with a
        // segment key (Channels, X0 and so on) opens the next one.
        if (st != state::header && first_is_text && (st == state::between || is_segment_key(first)) &&
            first != "***End_of_Header***") {
            st = state::header;
            next = segment{};
        }
        if (st == state::header) {
            if (first == "***End_of_Header***") {
                next.header_end_line = n;
                // The first segment fixes the file's channel count and units. A later segment must
                // give the same count when both segments declare one.
                if (segment_index < 0) {
                    f.channels = next.channels;
                    f.units = next.units;
                } else if (next.channels != 0 && f.channels != 0 && next.channels != f.channels) {
                    fail(at_line(file, n), "this segment has " + std::to_string(next.channels) +
                                               " channels; the first has " + std::to_string(f.channels));
                }
                // Under X_Columns No, every segment needs an X0 and a Delta_X for each channel;
                // the count falls back to the file's when this segment gives none.
                if (f.x == x_columns::no) {
                    const size_t need = static_cast<size_t>(next.channels != 0 ? next.channels : f.channels);
                    if (next.x0.size() < need || next.dx.size() < need)
                        fail(at_line(file, n), "the segment header gives no X0 and Delta_X for each channel, and the "
                                               "file has no time column (X_Columns No)");
                }
                // Rows passed to on_row carry this segment until the next End_of_Header replaces
                // it.
                seg = next;
                ++segment_index;
                st = state::after_header;
                continue;
            }
            if (first == "Channels") {
                double c = 0;
                // The count is parsed with '.' whatever the decimal separator, and must be a whole
                // number from 1 to 100000: "2" passes, "2.5" and "0" fail.
                if (fields.size() < 2 || !parse_number(fields[1], '.', c) || !(c >= 1 && c <= 100000) || c != static_cast<int>(c))
                    fail(at_field(file, n, 1), in_quotes(fields.size() < 2 ? std::string_view() : fields[1]) +
                                                   " is not a channel count");
                next.channels = static_cast<int>(c);
            } else if (first == "Y_Unit_Label") {
                // units[k] is the field after the key at position k, taken as channel k's unit.
                for (size_t k = 1; k < fields.size(); ++k) next.units.emplace_back(trim(fields[k]));
            } else if ((first == "X0" || first == "Delta_X") && f.x == x_columns::no) {
                std::vector<double>& to = first == "X0" ? next.x0 : next.dx;
                // Values are read only up to the declared channel count, or all fields after the
                // key when none is declared; other layouts ignore X0 and Delta_X rows.
                const size_t need = static_cast<size_t>(next.channels != 0 ? next.channels : fields.size() - 1);
                for (size_t k = 1; k <= need && k < fields.size(); ++k) {
                    double v = 0;
                    if (!parse_number(fields[k], f.decimal, v))
                        fail(at_field(file, n, static_cast<int>(k)), in_quotes(fields[k]) + " is not a number");
                    to.push_back(v);
                }
            }
            continue;
        }
        if (blank_row(fields)) continue;
        if (segment_index < 0) fail(at_line(file, n), "data before any segment header");
        st = state::data;
        // The count is derived once, from the first data row of the file. With One and the names
        // X_Value, a, b, Comment, the Comment column is dropped, leaving 3 columns and so 2
        // channels; under Multi, 6 columns give 3.
        if (f.channels == 0) {
            // No Channels key: the names row tells, else the first data row.
            int columns = static_cast<int>(f.names.empty() ? fields.size() : f.names.size());
            if (!f.names.empty() && f.names.back() == "Comment") --columns;
            f.channels = f.x == x_columns::one ? columns - 1 : f.x == x_columns::no ? columns : columns / 2;
            if (f.x == x_columns::no && !f.names.empty() && f.names[0] == "X_Value") --f.channels;
            if (f.channels < 1) fail(at_line(file, n), "the row holds no channel");
        }
        // Every data row of every segment reaches the handler in file order, with its segment's
        // header and its 0-based segment index.
        on_row(n, fields, seg, segment_index);
    }
    return f;
}

}  // namespace

namespace {

// The channels and the layout.
layout list_walk(const std::string& file, std::string_view text, std::vector<channel_info>& channels) {
    // Indexed by column and summed over all segments; grown as wider rows appear.
    std::vector<int64_t> counts;  // non-empty fields per column
    const layout f = walk(file, text, [&](int64_t, const std::vector<std::string_view>& fields, const segment&, int) {
        for (size_t c = 0; c < fields.size(); ++c)
            if (!trim(fields[c]).empty()) {
                if (counts.size() <= c) counts.resize(c + 1, 0);
                ++counts[c];
            }
    });
    channels.clear();
    // A channel's sample count is the number of non-empty cells in its value column; a column
    // beyond every row gets 0.
    for (int k = 0; k < f.channels; ++k) {
        const size_t c = static_cast<size_t>(f.value_column(k));
        channels.push_back(channel_info{k + 1, f.name(k), k < static_cast<int>(f.units.size()) ? f.units[k] : "",
                                        c < counts.size() ? counts[c] : 0});
    }
    return f;
}

}  // namespace

// Walks the whole file and keeps only the channel list.
std::vector<channel_info> lvm_channels(const std::string& file, std::string_view text) {
    std::vector<channel_info> channels;
    list_walk(file, text, channels);
    return channels;
}

found_channel lvm_channel(const std::string& file, std::string_view text, const std::string& selector) {
    // The layout first (names and units are in the headers and the names
    // row), then the channel's rows.
    std::vector<channel_info> channels;
    const layout f = list_walk(file, text, channels);
    // k is 0-based among the listed channels.
    const int k = static_cast<int>(pick_channel(file, channels, selector));
    const int value_column = f.value_column(k), time_column = f.time_column(k);

    found_channel c;
    c.data.file = file;
    c.data.name = channels[k].name;
    c.data.unit = channels[k].unit;
    // The listed count is the number of non-empty cells in the column, which bounds the samples
    // kept, so the vectors need no regrowth.
    c.data.time.reserve(static_cast<size_t>(channels[k].samples));
    c.data.value.reserve(static_cast<size_t>(channels[k].samples));
    auto line_numbers = std::make_shared<std::vector<int64_t>>();
    line_numbers->reserve(static_cast<size_t>(channels[k].samples));

    int current_segment = -1;
    int64_t in_segment = 0;  // the channel's samples in the current segment
    int64_t ended_on = 0;    // the line of the channel's first empty field in the segment, 0 when none
    walk(file, text, [&](int64_t n, const std::vector<std::string_view>& fields, const segment& seg, int segment_index) {
        // A new segment restarts the sample count and the empty-cell end. A channel may end with
        // empty cells in one segment and resume in the next, and X0 applies afresh to each
        // segment.
        if (segment_index != current_segment) {
            current_segment = segment_index;
            in_segment = 0;
            ended_on = 0;
        }
        // A short row fails unless the channel has already ended in this segment.
        if (static_cast<size_t>(value_column) >= fields.size()) {
            if (ended_on != 0) return;
            fail(at_line(file, n), "the row ends after column " + std::to_string(fields.size()) + "; the value of channel " +
                                       std::to_string(k + 1) + " (column " + std::to_string(value_column + 1) + ") is missing");
        }
        const std::string_view field = fields[value_column];
        if (trim(field).empty()) {
            if (ended_on == 0) ended_on = n;
            return;
        }
        // Within a segment the channel's values form one run: a value after an empty cell fails,
        // naming where the gap began.
        if (ended_on != 0)
            fail(at_field(file, n, value_column),
                 "a value after the channel ended with an empty field on line " + std::to_string(ended_on));
        double v = 0, t = 0;
        if (!parse_number(field, f.decimal, v)) fail(at_field(file, n, value_column), in_quotes(field) + " is not a number");
        if (time_column >= 0) {
            if (static_cast<size_t>(time_column) >= fields.size() || trim(fields[time_column]).empty())
                fail(at_field(file, n, time_column), "the time is missing");
            if (!parse_number(fields[time_column], f.decimal, t))
                fail(at_field(file, n, time_column), in_quotes(fields[time_column]) + " is not a number");
        } else {
            if (static_cast<size_t>(k) >= seg.x0.size() || static_cast<size_t>(k) >= seg.dx.size())
                fail(at_line(file, n), "the segment header gives no X0 and Delta_X for channel " + std::to_string(k + 1));
            // The time is X0 plus Delta_X times the channel's sample count in this segment: with
            // X0 0.5 and Delta_X 0.001, the third sample is at 0.502.
            t = seg.x0[k] + static_cast<double>(in_segment) * seg.dx[k];
        }
        ++in_segment;
        c.data.time.push_back(t);
        c.data.value.push_back(v);
        line_numbers->push_back(n);
    });
    // Under X_Columns No there is no time column (-1), so a time place names only the line.
    c.place = [line_numbers, value_column, time_column](size_t i, bool time) {
        const int column = time ? time_column : value_column;
        return "line " + std::to_string((*line_numbers)[i]) + (column >= 0 ? ", column " + std::to_string(column + 1) : "");
    };
    return c;
}

}  // namespace basetrim::channel_readers

// The readers' common parts: the format of a file, the choice of a channel,
// the checks every channel passes, the conversion of units, basetrim's own
// two-column text, and writing a channel as such text.
#include "input/channels.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>

#include "core/whole_file.h"
#include "core/text_in.h"
#include "input/channel_readers.h"
#include "input/header.h"
#include "input/samples.h"

namespace basetrim {

namespace channel_readers {

// Every reader error goes through here, so each message has the form "<where>: <what>". The caller
// catches a record_error and never gets a return.
void fail(const std::string& where, const std::string& what) { throw record_error(where + ": " + what); }

std::string read_text(const std::string& path) {
    std::error_code ec;
    // A folder is checked for before read_file is tried, so the message can say it is a folder. If
    // is_directory fails, ec is set and it returns false; read_file then reports the real error.
    if (std::filesystem::is_directory(path, ec)) fail(path, "cannot be read (it is a folder)");
    std::string text;
    if (const int err = read_file(path, text); err != 0)
        fail(path, std::string("cannot be read (") + std::strerror(err) + ")");
    return text;
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && is_space(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    while (!s.empty() && is_space(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
    return s;
}

bool parse_number(std::string_view field, char decimal, double& value) {
    // The field is trimmed and copied because strtod needs a terminated string and the decimal
    // character may be replaced. With decimal ',', "1,5" becomes "1.5" and gives 1.5, but
    // "1.234,5" becomes "1.234.5" and is refused.
    field = trim(field);
    if (field.empty()) return false;
    std::string s(field);
    if (decimal != '.') std::replace(s.begin(), s.end(), decimal, '.');
    char* end = nullptr;
    errno = 0;
    const double v = std::strtod(s.c_str(), &end);
    // Only a field that strtod reads to its very end counts, so "12abc" fails. Text that strtod
    // reads as infinity or NaN is accepted here; check_samples refuses it later.
    if (end != s.c_str() + s.size()) return false;
    value = v;
    return true;
}

std::string in_quotes(std::string_view s) {
    std::string out = "\"";
    size_t shown = 0;
    // The limit counts input characters, not output. The 41st character ends the text with "...".
    // A tab is shown as \x09 and a quote as \", so the output can be longer than 40.
    for (unsigned char c : s) {
        if (++shown > 40) {
            out += "...";
            break;
        }
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20 || c == 0x7F) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

std::vector<std::string_view> split(std::string_view line, char separator) {
    std::vector<std::string_view> fields;
    size_t at = 0;
    // Each separator adds a field, with no quoting. "a,,b" gives "a", "" and "b". A trailing
    // separator gives an empty last field, and an empty line gives one empty field.
    for (;;) {
        size_t next = line.find(separator, at);
        if (next == std::string_view::npos) {
            fields.push_back(line.substr(at));
            return fields;
        }
        fields.push_back(line.substr(at, next - at));
        at = next + 1;
    }
}

namespace {

std::string channel_label(const channel_data& d) {
    return d.name.empty() ? std::string("the channel") : "channel " + in_quotes(d.name);
}

std::string number_text(double v) {
    char buf[40];
    // %.17g is enough digits to show the exact double, so two different times never print the same
    // in a message.
    std::snprintf(buf, sizeof buf, "%.17g", v);
    return buf;
}

}  // namespace

void check_samples(const found_channel& c) {
    const channel_data& d = c.data;
    if (d.value.size() < 2)
        fail(d.file + ", " + channel_label(d),
             "holds " + std::to_string(d.value.size()) + (d.value.size() == 1 ? " sample" : " samples") +
                 "; at least 2 are needed");
    // time is indexed up to value.size(), so the reader must fill time at least as long as value.
    // Faults are reported in sample order, and within a sample the time comes before the value.
    // Equal times fail the increasing check: times 0, 0.5, 0.5 stop at sample index 2.
    for (size_t i = 0; i < d.value.size(); ++i) {
        if (!std::isfinite(d.time[i])) fail(d.file + ", " + c.place(i, true), "the time " + number_text(d.time[i]) + " is not finite");
        if (!std::isfinite(d.value[i]))
            fail(d.file + ", " + c.place(i, false), "the value " + number_text(d.value[i]) + " is not finite");
        if (i > 0 && !(d.time[i] > d.time[i - 1]))
            fail(d.file + ", " + c.place(i, true),
                 "the time " + number_text(d.time[i]) + " is not after the time before it, " + number_text(d.time[i - 1]));
    }
}

size_t pick_channel(const std::string& file, const std::vector<channel_info>& channels, const std::string& selector) {
    // A name must match exactly, untrimmed, and unnamed channels are skipped so an empty selector
    // never matches them by name. Matching by name comes first, so a channel named "3" wins over
    // the third channel.
    for (size_t k = 0; k < channels.size(); ++k)
        if (!channels[k].name.empty() && channels[k].name == selector) return k;
    const std::string_view s = trim(selector);
    // Fewer than 10 digits keeps the value at most 999999999, so stoul cannot throw. " 2 " picks
    // index 1, and "0" or a number past the end falls through to the error.
    if (!s.empty() && s.size() < 10 && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        const size_t index = std::stoul(std::string(s));
        if (index >= 1 && index <= channels.size()) return index - 1;
    }
    std::string known;
    // At most 20 channels are listed so the message stays short, each as its 1-based number and
    // its quoted name if it has one.
    for (size_t k = 0; k < channels.size() && k < 20; ++k)
    {
        if (k) known += ", ";
        known += std::to_string(k + 1);
        if (!channels[k].name.empty()) known.append(" ").append(in_quotes(channels[k].name));
    }
    if (channels.size() > 20) known += ", ...";
    if (channels.empty()) fail(file, "no channel " + in_quotes(selector) + "; the file holds no data channels");
    fail(file, "no channel " + in_quotes(selector) + "; its channels are " + known);
    return 0;
}

std::vector<channel_info> two_column_channels(const std::string& file, std::string_view text) {
    // The whole file is parsed just to count its samples, so any error a read would raise is
    // raised here too.
    const found_channel c = two_column_channel(file, text, "1");
    return {channel_info{1, c.data.name, "", static_cast<int64_t>(c.data.value.size())}};
}

found_channel two_column_channel(const std::string& file, std::string_view text, const std::string& selector) {
    found_channel c;
    c.data.file = file;
    // The channel takes the file's stem as its name, so "drop.txt" gives "drop". The pick_channel
    // call only checks the selector; its result is unused, and it accepts the stem or "1".
    c.data.name = std::filesystem::path(file).stem().string();
    pick_channel(file, {channel_info{1, c.data.name, "", 0}}, selector);
    // The header: every line up to the last one that looks like text.
    int64_t header = 0;
    {
        line_reader lines(text);
        std::string_view line;
        // Everything up to the last text-like line is header. A text line found after numeric
        // lines makes those lines header too.
        while (lines.next(line))
            if (looks_like_text(line)) header = lines.number();
    }
    // The line numbers are shared with the place function, which outlives this call inside the
    // returned channel. Entry i is the file line of sample i; because blank lines are skipped,
    // sample numbers and line numbers can differ.
    auto line_numbers = std::make_shared<std::vector<int64_t>>();
    line_reader lines(text);
    std::string_view line;
    while (lines.next(line)) {
        if (lines.number() <= header || trim(line).empty()) continue;
        double t = 0, a = 0;
        if (!parse_sample(line, t, a))
            fail(file + ", line " + std::to_string(lines.number()), "does not hold a time and an amplitude: " + in_quotes(line));
        c.data.time.push_back(t);
        c.data.value.push_back(a);
        line_numbers->push_back(lines.number());
    }
    c.place = [line_numbers](size_t i, bool) { return "line " + std::to_string((*line_numbers)[i]); };
    return c;
}

}  // namespace channel_readers

using namespace channel_readers;

namespace {

std::string lower(std::string_view s) {
    std::string out(s);
    // This makes the extension check case-insensitive, so ".CSV" counts as CSV.
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

bool starts_with(const std::string& path, std::string_view head) {
    std::ifstream in(path, std::ios::binary);
    std::string got(head.size(), '\0');
    // The file must hold at least head.size() bytes. A short or unreadable file gives false, and
    // the later read_text reports any read error.
    return in.read(got.data(), static_cast<std::streamsize>(got.size())) && got == head;
}

enum class unit_kind { unknown, g, m_s2 };

unit_kind kind_of(std::string_view unit) {
    const std::string_view u = trim(unit);
    if (u == "g" || u == "G" || u == "gn") return unit_kind::g;
    if (u == "m/s2" || u == "m/s^2" || u == "m/s\xC2\xB2" || u == "m/s**2") return unit_kind::m_s2;
    return unit_kind::unknown;
}

// The target of a conversion, checked before any file is read.
unit_kind target_of(const std::string& path, const read_options& options) {
    // An empty unit means no conversion. Checking it before any file is read means a bad unit
    // fails without touching the file.
    if (options.unit.empty()) return unit_kind::unknown;
    const unit_kind k = kind_of(options.unit);
    if (k == unit_kind::unknown)
        fail(path, "cannot convert to the unit " + in_quotes(options.unit) + "; the units to convert to are g and m/s2");
    return k;
}

void convert(channel_data& d, unit_kind target) {
    if (target == unit_kind::unknown) return;
    const char* target_name = target == unit_kind::g ? "g" : "m/s2";
    const std::string where = d.file + ", " + (d.name.empty() ? "the channel" : "channel " + in_quotes(d.name));
    if (d.unit.empty()) fail(where, std::string("its unit is not given, so it cannot be converted to ") + target_name);
    const unit_kind from = kind_of(d.unit);
    if (from == unit_kind::unknown)
        fail(where, "its unit " + in_quotes(d.unit) + " is neither g nor m/s2, so it cannot be converted to " + target_name);
    // Only the scale changes between g and m/s2. A value of 2 in g becomes 2 * standard_gravity in
    // m/s2. The unit text is set to its plain name even when no scaling happens, so "G" becomes
    // "g".
    if (from != target) {
        if (target == unit_kind::m_s2)
            for (double& v : d.value) v = v * standard_gravity;
        else
            for (double& v : d.value) v = v / standard_gravity;
    }
    d.unit = target_name;
}

}  // namespace

record_format format_of(const std::string& path) {
    // The extension decides first. Otherwise a file starting with the LabVIEW heading is LVM, and
    // anything else is read as two-column text.
    const std::string ext = lower(std::filesystem::path(path).extension().string());
    if (ext == ".lvm") return record_format::lvm;
    if (ext == ".csv") return record_format::csv;
    if (ext == ".tsv") return record_format::tsv;
    if (ext == ".mat") return record_format::mat;
    // LabVIEW writes its measurement text under other names too.
    if (starts_with(path, "LabVIEW Measurement")) return record_format::lvm;
    return record_format::two_column;
}

// The options are not used when channels are only listed.
std::vector<channel_info> list_channels(const std::string& path, const read_options&) {
    switch (format_of(path)) {
        case record_format::lvm: return lvm_channels(path, read_text(path));
        case record_format::csv: return delimited_channels(path, read_text(path), ',');
        case record_format::tsv: return delimited_channels(path, read_text(path), '\t');
        case record_format::mat: return mat_channels(path);
        case record_format::two_column: break;
    }
    return two_column_channels(path, read_text(path));
}

channel_data read_channel(const std::string& path, const std::string& selector, const read_options& options) {
    // The order is: check the target unit, read the channel, check its samples, then convert. So
    // only checked, finite samples are scaled.
    const unit_kind target = target_of(path, options);
    found_channel c;
    switch (format_of(path)) {
        case record_format::lvm: c = lvm_channel(path, read_text(path), selector); break;
        case record_format::csv: c = delimited_channel(path, read_text(path), ',', selector, options); break;
        case record_format::tsv: c = delimited_channel(path, read_text(path), '\t', selector, options); break;
        case record_format::mat: c = mat_channel(path, selector, options); break;
        case record_format::two_column: c = two_column_channel(path, read_text(path), selector); break;
    }
    check_samples(c);
    convert(c.data, target);
    return std::move(c.data);
}

namespace {

// A header line's text: control characters as blanks.
std::string one_line(std::string_view s) {
    std::string out(s);
    // Control characters, line feeds included, become blanks so each header entry stays on its own
    // single line.
    for (char& c : out)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
    return out;
}

}  // namespace

void write_two_column(const channel_data& channel, const std::string& path) {
    if (channel.time.size() != channel.value.size())
        fail(path, "cannot write a channel of " + std::to_string(channel.time.size()) + " times and " +
                       std::to_string(channel.value.size()) + " values");
    if (channel.value.empty()) fail(path, "cannot write a channel without samples");
    // Non-finite samples are refused here because check_samples would refuse them when the file is
    // read back.
    for (size_t i = 0; i < channel.value.size(); ++i)
        if (!std::isfinite(channel.time[i]) || !std::isfinite(channel.value[i]))
            fail(path, "cannot write sample " + std::to_string(i + 1) + ": its time or value is not finite");

    std::string buf;
    buf += "Channel: " + one_line(channel.name.empty() ? "(unnamed)" : channel.name) + "\n";
    buf += "File: " + one_line(channel.file) + "\n";
    buf += "Unit: " + one_line(channel.unit.empty() ? "unknown" : channel.unit) + "\n";
    buf.reserve(buf.size() + 48 * channel.value.size());
    // 64 characters are enough: a %.17g double is at most 24 characters, so a line is at most
    // 24+1+24+1 = 50 and snprintf never truncates.
    char line[64];
    for (size_t i = 0; i < channel.value.size(); ++i) {
        const int len = std::snprintf(line, sizeof line, "%.17g %.17g\n", channel.time[i], channel.value[i]);
        buf.append(line, static_cast<size_t>(len));
    }
    // Not flushed to disk: a record is made again from its source.
    const replace_result r = replace_file(path, buf, false);
    // If replace_file fails, any earlier file at the path is left as it was.
    if (!r.ok()) fail(path, std::string("cannot be written (") + std::strerror(r.error) + ")");
}

}  // namespace basetrim

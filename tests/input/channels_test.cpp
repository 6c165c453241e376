// What every multi-channel record shares: the format by name, the unit
// conversion, basetrim's own two-column text as a record of one channel,
// and a channel written as two-column text that basetrim reads back to the
// same doubles and runs on.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "channel_files.h"
#include "input/header.h"
#include "input/samples.h"
#include "run/whole_run.h"

namespace {

using namespace channel_test;
using basetrim::channel_data;
using basetrim::read_channel;
using basetrim::read_options;
using basetrim::record_format;

// Extensions match in any case. An unknown extension or none gives two_column, and only the last
// path component counts, so "dir.csv/h" is two_column.
TEST(record_formats, by_extension_whatever_its_case) {
    struct {
        const char* name;
        record_format format;
    } const cases[] = {{"a.lvm", record_format::lvm},        {"A.LVM", record_format::lvm},
                       {"b.Csv", record_format::csv},        {"c.tsv", record_format::tsv},
                       {"d.MAT", record_format::mat},        {"e.txt", record_format::two_column},
                       {"f", record_format::two_column},     {"g.dat", record_format::two_column},
                       {"dir.csv/h", record_format::two_column}};
    for (const auto& c : cases) EXPECT_EQ(c.format, basetrim::format_of(c.name)) << c.name;
}

// A .txt file beginning with the LabVIEW header is lvm, so format_of looks at the text and not
// only at the name.
TEST(record_formats, labview_text_under_another_name) {
    record_file f("drop.txt", "LabVIEW Measurement,\nSeparator,Comma\n***End_of_Header***,\n");
    EXPECT_EQ(record_format::lvm, basetrim::format_of(f.path));
}

struct conversion {
    const char* from;
    const char* to;
    // The first sample's value after reading 2 in `from` and converting to `to`.
    double value;       // of 2 in `from`
    const char* unit;   // as the channel then gives it
};

void PrintTo(const conversion& c, std::ostream* os) { *os << c.from << " to " << c.to; }

class unit_conversions : public ::testing::TestWithParam<conversion> {};

// The unit is written in brackets after the column name, and both samples are 2. Conversion uses
// standard gravity, 9.80665, and the channel then reports the target unit in its plain spelling.
TEST_P(unit_conversions, by_standard_gravity) {
    const conversion& c = GetParam();
    record_file f("r.csv", std::string("t,a [") + c.from + "]\n0,2\n1,2\n");
    read_options o;
    o.unit = c.to;
    const channel_data d = read_channel(f.path, "a", o);
    // Exact equality: the reader must produce the very double that 2 * 9.80665 or 2 / 9.80665
    // gives.
    EXPECT_EQ(c.value, d.value[0]);
    EXPECT_EQ(c.unit, d.unit);
    // Conversion touches only the values, not the time column.
    EXPECT_EQ((std::vector<double>{0, 1}), d.time);
}

INSTANTIATE_TEST_SUITE_P(
    units, unit_conversions,
    ::testing::Values(conversion{"g", "m/s2", 2 * 9.80665, "m/s2"}, conversion{"G", "m/s^2", 2 * 9.80665, "m/s2"},
                      conversion{"gn", "m/s2", 2 * 9.80665, "m/s2"}, conversion{"m/s^2", "g", 2 / 9.80665, "g"},
                      conversion{"m/s2", "g", 2 / 9.80665, "g"}, conversion{"m/s\xC2\xB2", "g", 2 / 9.80665, "g"},
                      conversion{"m/s**2", "g", 2 / 9.80665, "g"}, conversion{"g", "g", 2, "g"},
                      conversion{"m/s^2", "m/s2", 2, "m/s2"}),
    [](const ::testing::TestParamInfo<conversion>& info) { return "case" + std::to_string(info.index); });

// There are three refusals: a unit that is neither g nor m/s2, a missing unit, and a target unit
// that is not supported. Each message starts with the path, and the first two also name the
// channel.
TEST(unit_conversions, refused_naming_the_file_and_the_channel) {
    record_file f("r.csv", "t,a [V],b\n0,1,1\n1,2,2\n");
    read_options o;
    o.unit = "g";
    EXPECT_EQ(f.path + ", channel \"a\": its unit \"V\" is neither g nor m/s2, so it cannot be converted to g",
              error_of([&] { read_channel(f.path, "a", o); }));
    o.unit = "m/s2";
    EXPECT_EQ(f.path + ", channel \"b\": its unit is not given, so it cannot be converted to m/s2",
              error_of([&] { read_channel(f.path, "b", o); }));
    o.unit = "km/h";
    EXPECT_EQ(f.path + ": cannot convert to the unit \"km/h\"; the units to convert to are g and m/s2",
              error_of([&] { read_channel(f.path, "a", o); }));
}

TEST(two_column_records, one_channel_named_after_the_file_read_by_basetrims_rules) {
    // The text has two header lines, a blank line, and samples separated by a space, a comma with
    // a space, and a tab. The last line carries a third number after its sample.
    record_file f("in.txt", "Shock record\nt (s), a (g)\n0 1\n\n0.5, 2\n1\t3 7\n");
    const std::vector<basetrim::channel_info> list = basetrim::list_channels(f.path);
    ASSERT_EQ(1u, list.size());
    EXPECT_EQ("in", list[0].name);
    EXPECT_EQ("", list[0].unit);
    EXPECT_EQ(3, list[0].samples);
    // The channel takes the file's stem as its name and has no unit. Selecting it by "1" gives the
    // same times.
    const channel_data d = read_channel(f.path, "in");
    EXPECT_EQ((std::vector<double>{0, 0.5, 1}), d.time);
    EXPECT_EQ((std::vector<double>{1, 2, 3}), d.value);
    EXPECT_EQ(d.time, read_channel(f.path, "1").time);
}

// Line numbers count header lines from 1. A lone number and a comma after a space are both
// refused, and so is a time that does not increase. With too few samples, the message names the
// channel instead.
TEST(two_column_records, faults_name_the_line) {
    const struct {
        const char* text;
        const char* message;
    } cases[] = {{"Header\n0 1\n0.5\n1 2\n", ", line 3: does not hold a time and an amplitude: \"0.5\""},
                 {"0 1\n0.5 , 2\n", ", line 2: does not hold a time and an amplitude: \"0.5 , 2\""},
                 {"Header\n0 1\n1 2\n0.5 3\n", ", line 4: the time 0.5 is not after the time before it, 1"},
                 {"Header\n0 1\n", ", channel \"in\": holds 1 sample; at least 2 are needed"}};
    for (const auto& c : cases) {
        record_file f("in.txt", c.text);
        EXPECT_EQ(f.path + c.message, error_of([&] { read_channel(f.path, "1"); })) << c.text;
    }
}

// Doubles that need all 17 digits, the extremes and a negative zero.
channel_data awkward_channel() {
    channel_data d;
    d.file = "drop.lvm";
    d.name = "accel";
    d.unit = "g";
    d.time = {0, 1.0 / 3, 0.1 + 0.2, 1e-300, 5e-324 + 1, 1.7976931348623157e308};
    d.value = {-0.0, 0.1, -2.5e-300, 5e-324, -1.7976931348623157e308, 123456789.123456789};
    return d;
}

// Three header lines, then one line per sample. looks_like_text must call exactly the header lines
// text, so basetrim counts 3 header lines. memcmp compares bits, which tells -0.0 from 0.0.
TEST(two_column_writing, header_lines_then_samples_basetrim_reads_back_exactly) {
    basetrim_test::temp_dir dir("write");
    const channel_data d = awkward_channel();
    basetrim::write_two_column(d, dir.file("out.txt"));
    const std::vector<std::string> lines = basetrim_test::split_lines(basetrim_test::read_file(dir.file("out.txt")));
    ASSERT_EQ(3 + d.time.size(), lines.size());
    EXPECT_EQ("Channel: accel", lines[0]);
    EXPECT_EQ("File: drop.lvm", lines[1]);
    EXPECT_EQ("Unit: g", lines[2]);
    for (size_t k = 0; k < lines.size(); ++k)
        EXPECT_EQ(k < 3, basetrim::looks_like_text(lines[k])) << "line " << k + 1 << ": " << lines[k];
    for (size_t i = 0; i < d.time.size(); ++i) {
        double t = 0, a = 0;
        ASSERT_TRUE(basetrim::parse_sample(lines[3 + i], t, a)) << lines[3 + i];
        EXPECT_EQ(0, std::memcmp(&t, &d.time[i], sizeof t)) << lines[3 + i];
        EXPECT_EQ(0, std::memcmp(&a, &d.value[i], sizeof a)) << lines[3 + i];
    }
    // names_in lists what the folder holds after the write.
    EXPECT_EQ((std::set<std::string>{"out.txt"}), whole_run::names_in(dir.path())) << "no temporary file left";
}

// A missing name is written as "(unnamed)" and an empty unit as "unknown". A newline in the file
// name becomes a space, so each header stays on one line.
TEST(two_column_writing, header_of_an_unnamed_channel_of_unknown_unit) {
    basetrim_test::temp_dir dir("write");
    channel_data d;
    d.file = "run\nname.csv";
    d.time = {0, 1};
    d.value = {1, 2};
    basetrim::write_two_column(d, dir.file("out.txt"));
    EXPECT_EQ("Channel: (unnamed)\nFile: run name.csv\nUnit: unknown\n0 1\n1 2\n", basetrim_test::read_file(dir.file("out.txt")));
}

// Each failure is refused with a message: a directory as target, a missing parent folder, a NaN
// value, and 6 times against 5 values. None of them creates a file or changes the existing one.
TEST(two_column_writing, faults_leave_nothing_behind) {
    basetrim_test::temp_dir dir("write");
    std::filesystem::create_directory(dir.file("taken"));
    basetrim_test::write_file(dir.file("kept.txt"), "earlier\n");
    channel_data d = awkward_channel();
    EXPECT_EQ(dir.file("taken") + ": cannot be written (Is a directory)",
              error_of([&] { basetrim::write_two_column(d, dir.file("taken")); }));
    EXPECT_EQ(dir.file("no/out.txt") + ": cannot be written (No such file or directory)",
              error_of([&] { basetrim::write_two_column(d, dir.file("no/out.txt")); }));
    // Index 2 is reported as sample 3, counted from 1.
    d.value[2] = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(dir.file("kept.txt") + ": cannot write sample 3: its time or value is not finite",
              error_of([&] { basetrim::write_two_column(d, dir.file("kept.txt")); }));
    d.value.pop_back();
    EXPECT_EQ(dir.file("kept.txt") + ": cannot write a channel of 6 times and 5 values",
              error_of([&] { basetrim::write_two_column(d, dir.file("kept.txt")); }));
    EXPECT_EQ((std::set<std::string>{"taken", "kept.txt"}), whole_run::names_in(dir.path()));
    EXPECT_EQ("earlier\n", basetrim_test::read_file(dir.file("kept.txt")));
    EXPECT_TRUE(std::filesystem::is_empty(dir.file("taken")));
}

// A channel read from a CSV record and written as two-column text gives
// basetrim the very samples of the record it was made from: the whole run
// leaves the same results.
TEST(two_column_writing, basetrim_runs_on_a_written_channel_as_on_the_record) {
    const std::string record = whole_run::shock_record();
    whole_run::run_dir original("written_original", record);
    const basetrim_test::run_result first = original.run(whole_run::default_tokens());
    // The original two-column record must give status 97; on failure the last stop message is
    // shown.
    ASSERT_EQ(97, first.status) << whole_run::final_stop(first.out);

    // Each line of the record becomes a CSV row by turning its first space into a comma, under a
    // header that gives the unit as g.
    std::string csv = "time (s),accel [g]\n";
    for (const std::string& line : basetrim_test::split_lines(record)) {
        std::string row = line;
        row[row.find(' ')] = ',';
        csv += row + "\n";
    }
    record_file f("shock.csv", csv);
    whole_run::run_dir written("written_channel", "");
    // The CSV channel is read and written as in.txt in the second run's folder.
    basetrim::write_two_column(read_channel(f.path, "accel"), written.file("in.txt"));
    const basetrim_test::run_result second = written.run(whole_run::default_tokens());
    ASSERT_EQ(97, second.status) << whole_run::final_stop(second.out);
    // The second run must find the writer's 3 header lines and echo them, then read 1000 samples.
    EXPECT_NE(std::string::npos, second.out.find("\n 3 header lines detected \n\n Channel: accel\n  File: "));
    EXPECT_NE(std::string::npos, second.out.find("\n n = 1000 \n"));
    // All four result files must match the original run byte for byte.
    for (const char* result : {"base.txt", "corr.txt", "srs.txt", "coef.txt"})
        EXPECT_EQ(basetrim_test::read_file(original.file(result)), basetrim_test::read_file(written.file(result))) << result;
}

}  // namespace

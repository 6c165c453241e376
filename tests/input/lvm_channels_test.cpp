// LabVIEW measurement text: the three layouts of the X columns, both
// separators and decimal commas, segments, the listing, the faults that
// stop a read, and the shared drop records read exactly as basetrim reads
// their first channel.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "channel_files.h"
#include "input/samples.h"

namespace {

using namespace channel_test;
using basetrim::channel_info;
using basetrim::list_channels;
using basetrim::read_channel;

const std::string comma_keys = "Separator,Comma\nDecimal_Separator,.\nX_Columns,One\n";

// A file: the file header with `keys`, then `rest` (segments and rows).
std::string lvm(const std::string& keys, const std::string& rest) {
    return "LabVIEW Measurement,\nWriter_Version,2\n" + keys + "***End_of_Header***,\n,\n" + rest;
}

// Lines 8 to 14, as the shared records have them: three channels, the
// third holding fewer samples, the unit of the third not given.
const std::string segment3 =
    "Notes,X values guaranteed valid only for accel,,,\n"
    "Channels,3,,,\n"
    "Y_Unit_Label,m/s^2,g,,\n"
    "X0,0.0000000000000000E+0,0.0000000000000000E+0,0.0000000000000000E+0,\n"
    "Delta_X,1.000000E-3,1.000000E-3,1.000000,\n"
    "***End_of_Header***,,,,\n"
    "X_Value,accel,force,Untitled,Comment\n";
// From line 15.
const std::string rows3 =
    "0.000000,1.5,-2,7,0\n"
    "1.000000E-3,2.5,-3,8,0\n"
    "0.002000,3.5E+1,-4,,\n"
    "0.003000,-4.25,5,,\n";

// Units come from Y_Unit_Label, and the third is blank. The Comment column is no channel. Untitled
// holds 2 samples because its fields are empty from the third row on.
TEST(lvm_channels, lists_names_units_and_the_samples_each_holds) {
    record_file f("r.lvm", lvm(comma_keys, segment3 + rows3));
    const std::vector<channel_info> got = list_channels(f.path);
    ASSERT_EQ(3u, got.size());
    const channel_info want[] = {{1, "accel", "m/s^2", 4}, {2, "force", "g", 4}, {3, "Untitled", "", 2}};
    for (size_t k = 0; k < 3; ++k) {
        EXPECT_EQ(want[k].index, got[k].index);
        EXPECT_EQ(want[k].name, got[k].name);
        EXPECT_EQ(want[k].unit, got[k].unit);
        EXPECT_EQ(want[k].samples, got[k].samples) << want[k].name;
    }
}

// Every case is written to r.lvm and read without options, so the time must come from the file
// itself.
struct read_case {
    const char* what;
    std::string text;
    std::string selector;
    std::string name, unit;
    std::vector<double> time, value;
};

void PrintTo(const read_case& c, std::ostream* os) { *os << c.what; }

class lvm_reads : public ::testing::TestWithParam<read_case> {};

TEST_P(lvm_reads, the_channel_with_its_times) {
    const read_case& c = GetParam();
    record_file f("r.lvm", c.text);
    // The result must also carry the path it was read from.
    const basetrim::channel_data d = read_channel(f.path, c.selector);
    EXPECT_EQ(f.path, d.file);
    EXPECT_EQ(c.name, d.name);
    EXPECT_EQ(c.unit, d.unit);
    EXPECT_EQ(c.time, d.time);
    EXPECT_EQ(c.value, d.value);
}

// Worked: "3.5E+1" reads as 35, and with a decimal comma "0,25" is 0.25. With X_Columns No, b's X0
// of 1 and Delta_X of 0.5 give 1, 1.5, 2. With Multi, each channel takes the X column before it. A
// second segment appends to the channel and keeps the first segment's unit, and with no X columns
// it restarts from its own X0, giving 10, 11.
INSTANTIATE_TEST_SUITE_P(
    layouts, lvm_reads,
    ::testing::Values(
        read_case{"by name", lvm(comma_keys, segment3 + rows3), "accel", "accel", "m/s^2",
                  {0, 1e-3, 0.002, 0.003}, {1.5, 2.5, 35, -4.25}},
        read_case{"by index, a channel ending early", lvm(comma_keys, segment3 + rows3), "3", "Untitled", "",
                  {0, 1e-3}, {7, 8}},
        read_case{"line ends CR LF", lvm("Separator,Comma\r\nX_Columns,One\r\n", "Channels,1,\r\n***End_of_Header***,\r\n"
                                                                                "X_Value,a,Comment\r\n0,1\r\n0.5,2\r\n\r\n"),
                  "a", "a", "", {0, 0.5}, {1, 2}},
        read_case{"tab separated, decimal comma",
                  lvm("Separator\tTab\nDecimal_Separator\t,\nX_Columns\tOne\n",
                      "Channels\t2\t\nY_Unit_Label\tg\tg\t\n***End_of_Header***\t\t\t\nX_Value\ta\tb\tComment\n"
                      "0,25\t1,5\t-1\n0,5\t2,5E+1\t-2\n"),
                  "b", "b", "g", {0.25, 0.5}, {-1, -2}},
        read_case{"no X column: the time from X0 and Delta_X",
                  lvm("Separator,Comma\nX_Columns,No\n",
                      "Channels,2,\nX0,0.5,1\nDelta_X,0.25,0.5\n***End_of_Header***,,\na,b,Comment\n1,10\n2,20\n3,30\n"),
                  "b", "b", "", {1, 1.5, 2}, {10, 20, 30}},
        read_case{"a time column per channel",
                  lvm("Separator,Comma\nX_Columns,Multi\n",
                      "Channels,2,\n***End_of_Header***,,\nX_Value,a,X_Value,b,Comment\n0,1,10,5\n0.1,2,10.5,6\n"),
                  "b", "b", "", {10, 10.5}, {5, 6}},
        read_case{"two segments: the channel goes on",
                  lvm(comma_keys, segment3 + rows3 +
                                      "Channels,3,,,\nY_Unit_Label,V,V,V,\n***End_of_Header***,,,,\n"
                                      "X_Value,accel,force,Untitled,Comment\n0.004,6,7,9,\n"),
                  "accel", "accel", "m/s^2", {0, 1e-3, 0.002, 0.003, 0.004}, {1.5, 2.5, 35, -4.25, 6}},
        read_case{"two segments without X columns: each from its own X0",
                  lvm("Separator,Comma\nX_Columns,No\n",
                      "Channels,1\nX0,0\nDelta_X,1\n***End_of_Header***\n4\n5\n"
                      "Channels,1\nX0,10\nDelta_X,1\n***End_of_Header***\n6\n7\n"),
                  "1", "", "", {0, 1, 10, 11}, {4, 5, 6, 7}},
        read_case{"no row of column names", lvm(comma_keys, "Channels,1,\n***End_of_Header***,\n0,1\n1,2\n"), "1", "", "",
                  {0, 1}, {1, 2}}));

// message must follow the file path exactly; it begins with ", " or ": ".
struct fault {
    const char* what;
    std::string text;
    std::string selector;
    std::string message;  // after "<path>, "
};

void PrintTo(const fault& c, std::ostream* os) { *os << c.what; }

class lvm_faults : public ::testing::TestWithParam<fault> {};

TEST_P(lvm_faults, stop_the_read_naming_the_place) {
    const fault& c = GetParam();
    record_file f("r.lvm", c.text);
    EXPECT_EQ(f.path + c.message, error_of([&] { read_channel(f.path, c.selector); }));
}

const std::string good_row = "0,1.5,-2,7,0\n";

INSTANTIATE_TEST_SUITE_P(
    files, lvm_faults,
    ::testing::Values(
        fault{"bad value", lvm(comma_keys, segment3 + good_row + "0.001,1.2x,-3,8,0\n"), "accel",
              ", line 16, column 2: \"1.2x\" is not a number"},
        fault{"bad time", lvm(comma_keys, segment3 + good_row + "0.00.1,1,-3,8,0\n"), "force",
              ", line 16, column 1: \"0.00.1\" is not a number"},
        fault{"time missing", lvm(comma_keys, segment3 + good_row + ",1,-3,8,0\n"), "accel",
              ", line 16, column 1: the time is missing"},
        fault{"short row", lvm(comma_keys, segment3 + good_row + "0.001,1\n"), "force",
              ", line 16: the row ends after column 2; the value of channel 2 (column 3) is missing"},
        fault{"value after the channel ended", lvm(comma_keys, segment3 + good_row + "0.001,,1,,\n0.002,3,1,,\n"), "accel",
              ", line 17, column 2: a value after the channel ended with an empty field on line 16"},
        fault{"time not increasing", lvm(comma_keys, segment3 + good_row + "0.001,1,1,,\n0.001,2,1,,\n"), "accel",
              ", line 17, column 1: the time 0.001 is not after the time before it, 0.001"},
        fault{"time not finite", lvm(comma_keys, segment3 + "inf,1.5,-2,7,0\n" + good_row), "accel",
              ", line 15, column 1: the time inf is not finite"},
        fault{"one sample", lvm(comma_keys, segment3 + good_row + "0.001,,1,,\n"), "accel",
              ", channel \"accel\": holds 1 sample; at least 2 are needed"},
        fault{"empty channel", lvm(comma_keys, segment3 + "0,,-2,,\n0.001,,1,,\n"), "Untitled",
              ", channel \"Untitled\": holds 0 samples; at least 2 are needed"},
        fault{"unknown name", lvm(comma_keys, segment3 + rows3), "Acceleration_0",
              ": no channel \"Acceleration_0\"; its channels are 1 \"accel\", 2 \"force\", 3 \"Untitled\""},
        fault{"index past the last", lvm(comma_keys, segment3 + rows3), "4",
              ": no channel \"4\"; its channels are 1 \"accel\", 2 \"force\", 3 \"Untitled\""},
        fault{"not LabVIEW text", "Time,accel\n0,1\n1,2\n", "1", ", line 1: does not begin with \"LabVIEW Measurement\""},
        fault{"file header not ended", "LabVIEW Measurement,\nSeparator,Comma\n", "1",
              ": the file header does not end with a \"***End_of_Header***\" line"},
        fault{"unknown separator", lvm("Separator,Semicolon\n", segment3 + rows3), "1",
              ", line 3: the separator \"Semicolon\" is neither Tab nor Comma"},
        fault{"decimal comma in comma-separated text", lvm("Separator,Comma\nDecimal_Separator,,\n", segment3 + rows3), "1",
              ", line 4: the decimal separator is the separator, ','"},
        fault{"no X0 without an X column",
              lvm("Separator,Comma\nX_Columns,No\n", "Channels,1\nDelta_X,1\n***End_of_Header***\n4\n5\n"), "1",
              ", line 9: the segment header gives no X0 and Delta_X for each channel, and the file has no time column "
              "(X_Columns No)"},
        fault{"segments of different channel counts",
              lvm(comma_keys, segment3 + rows3 + "Channels,2,,\n***End_of_Header***,,\n"), "1",
              ", line 20: this segment has 2 channels; the first has 3"},
        fault{"data before a segment header", lvm(comma_keys, "0,1\n1,2\n"), "1", ", line 8: data before any segment header"}));

// A missing file names the system's reason in parentheses, while a folder is named as such.
TEST(lvm_channels, a_file_that_cannot_be_read_is_named) {
    basetrim_test::temp_dir dir("channels");
    EXPECT_EQ(dir.file("none.lvm") + ": cannot be read (No such file or directory)",
              error_of([&] { read_channel(dir.file("none.lvm"), "1"); }));
    EXPECT_EQ(dir.path() + "/sub.lvm: cannot be read (it is a folder)", error_of([&] {
                  // The folder is made inside the call so the listing meets a directory carrying a
                  // .lvm name.
                  std::filesystem::create_directory(dir.file("sub.lvm"));
                  list_channels(dir.file("sub.lvm"));
              }));
}

// The shared drop records: six channels, two of 51200 samples and four of
// five; the first channel read exactly as basetrim reads the file's lines.
class shared_lvm : public ::testing::TestWithParam<const char*> {};

// Compares the first channel with parse_sample applied to each data line, and is skipped when no
// shared folder is configured.
TEST_P(shared_lvm, first_channel_is_what_basetrims_reader_takes_from_each_line) {
    const std::string shared = basetrim_test::shared_dir();
    if (shared.empty()) GTEST_SKIP() << "no shared folder";
    const std::string path = shared + "/data/" + GetParam();

    const std::vector<channel_info> channels = list_channels(path);
    ASSERT_EQ(6u, channels.size());
    const char* names[] = {"Acceleration_0", "Acceleration_1", "Untitled", "Untitled 1", "Untitled 2", "Untitled 3"};
    for (int k = 0; k < 6; ++k) {
        EXPECT_EQ(names[k], channels[k].name);
        EXPECT_EQ(k < 2 ? "m/s^2" : "", channels[k].unit);
        EXPECT_EQ(k < 2 ? 51200 : 5, channels[k].samples);
    }

    const basetrim::channel_data d = read_channel(path, "Acceleration_0");
    const std::vector<std::string> lines = basetrim_test::split_lines(basetrim_test::read_file(path));
    // Each file has 24 lines before the first sample and one line per sample of the longest
    // channels.
    ASSERT_EQ(24u + 51200u, lines.size());
    ASSERT_EQ(51200u, d.time.size());
    for (size_t i = 0; i < d.time.size(); ++i) {
        double t = 0, a = 0;
        // memcmp compares the stored bits, so even values that compare equal but differ in bits,
        // such as 0 and -0, would fail. Reported line numbers are the index plus 25, because lines
        // count from 1.
        ASSERT_TRUE(basetrim::parse_sample(lines[24 + i], t, a)) << lines[24 + i];
        // Bit for bit: the same doubles, not merely close ones.
        ASSERT_EQ(0, std::memcmp(&t, &d.time[i], sizeof t)) << "line " << 25 + i;
        ASSERT_EQ(0, std::memcmp(&a, &d.value[i], sizeof a)) << "line " << 25 + i;
    }

    // A channel of 5 samples takes the first 5 times of the shared time column.
    const basetrim::channel_data shortest = read_channel(path, "Untitled 1");
    EXPECT_EQ(5u, shortest.value.size());
    EXPECT_EQ(std::vector<double>(d.time.begin(), d.time.begin() + 5), shortest.time);
}

// Each shared record named here runs the whole check.
INSTANTIATE_TEST_SUITE_P(records, shared_lvm, ::testing::Values("drop_017.lvm", "drop_020.lvm"));

}  // namespace

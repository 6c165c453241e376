// CSV and TSV with a row of column names: the time column and its names,
// units in the names, quoted fields, records without a time column, and
// the faults that stop a read.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "channel_files.h"

namespace {

using namespace channel_test;
using basetrim::channel_info;
using basetrim::list_channels;
using basetrim::read_channel;
using basetrim::read_options;

// The time column is left out of the listing, so the data columns are numbered from 1 after it. A
// unit comes from the bracketed or parenthesised part of a name. Each count is the run of values
// before the first empty field.
TEST(delimited_channels, lists_the_data_columns_with_units_from_their_names) {
    record_file f("r.csv", "Time [s],accel [g],a (m/s^2),plain\n0,1,2,\n0.5,3,4,\n1,5,,\n");
    const std::vector<channel_info> got = list_channels(f.path);
    ASSERT_EQ(3u, got.size());
    // Worked counts: accel holds 1, 3, 5 (3 samples); a holds 2, 4 and then an empty field (2);
    // plain is empty in every row, so it shows 0 samples yet is still listed.
    const channel_info want[] = {{1, "accel", "g", 3}, {2, "a", "m/s^2", 2}, {3, "plain", "", 0}};
    for (size_t k = 0; k < 3; ++k) {
        EXPECT_EQ(want[k].index, got[k].index);
        EXPECT_EQ(want[k].name, got[k].name);
        EXPECT_EQ(want[k].unit, got[k].unit);
        EXPECT_EQ(want[k].samples, got[k].samples);
    }
}

// The test writes the file under the name in file, so a .tsv name goes with tab-separated text. A
// sample_rate of 0 means none is given, as the fault for a file without a time column shows. The
// name, unit, time and value fields are the exact result expected.
struct read_case {
    const char* what;
    std::string file, text, selector;
    double sample_rate;
    std::string name, unit;
    std::vector<double> time, value;
};

// Lets a failing case print its description instead of the raw bytes of the structure.
void PrintTo(const read_case& c, std::ostream* os) { *os << c.what; }

class delimited_reads : public ::testing::TestWithParam<read_case> {};

// Times and values are compared as whole vectors with exact equality, so each expected double must
// come out of the read bit for bit.
TEST_P(delimited_reads, the_channel_with_its_times) {
    const read_case& c = GetParam();
    record_file f(c.file, c.text);
    read_options options;
    options.sample_rate = c.sample_rate;
    const basetrim::channel_data d = read_channel(f.path, c.selector, options);
    EXPECT_EQ(c.name, d.name);
    EXPECT_EQ(c.unit, d.unit);
    EXPECT_EQ(c.time, d.time);
    EXPECT_EQ(c.value, d.value);
}

// Every name a time column goes by.
read_case time_named(const char* header) {
    // Builds a two-column file whose first header is the given time name. The read only succeeds
    // with times {0, 1} if that name is recognised, because the sample rate is 0.
    return read_case{header, "r.csv", std::string(header) + ",a\n0,1\n1,2\n", "a", 0, "a", "", {0, 1}, {1, 2}};
}

// Covers upper, lower and mixed case, with units in either kind of bracket, and X_Value. Any name
// not taken as time would leave no time column and stop the read.
INSTANTIATE_TEST_SUITE_P(
    time_names, delimited_reads,
    ::testing::Values(time_named("time"), time_named("t"), time_named("Time"), time_named("time (s)"),
                      time_named("Time [s]"), time_named("X_Value"), time_named("TIME")));

// Worked: selector "2" picks b, because the time column is not counted. "time (ms)" turns 2 into
// 0.002. A rate of 4 with no time column gives a step of 0.25, so three rows become 0, 0.25, 0.5.
// A trailing empty field ends column b after two values.
INSTANTIATE_TEST_SUITE_P(
    records, delimited_reads,
    ::testing::Values(
        read_case{"by the whole name with its unit", "r.csv", "t,accel [g]\n0,1\n1,2\n", "accel [g]", 0, "accel", "g",
                  {0, 1}, {1, 2}},
        read_case{"by index, the time column last", "r.csv", "a,b,time\n1,10,0\n2,20,1\n", "2", 0, "b", "", {0, 1}, {10, 20}},
        read_case{"time in milliseconds", "r.csv", "time (ms),a\n0,5\n2,6\n", "a", 0, "a", "", {0, 0.002}, {5, 6}},
        read_case{"sample rate for a file without a time column", "r.csv", "a,b\n1,2\n3,4\n5,6\n", "b", 4, "b", "",
                  {0, 0.25, 0.5}, {2, 4, 6}},
        read_case{"a time column wins over a sample rate", "r.csv", "t,a\n0,1\n0.5,2\n", "a", 1000, "a", "", {0, 0.5}, {1, 2}},
        read_case{"quoted fields", "r.csv", "\"time\",\"accel, x [g]\",\"say \"\"hi\"\"\"\n\"0\",\"1.5\",2\n1,\"2.5\",3\n",
                  "accel, x", 0, "accel, x", "g", {0, 1}, {1.5, 2.5}},
        read_case{"a quoted name over two lines", "r.csv", "t,\"two\nlines\"\n0,1\n1,2\n", "two\nlines", 0, "two\nlines",
                  "", {0, 1}, {1, 2}},
        read_case{"a byte order mark before the names", "r.csv", "\xEF\xBB\xBFtime,a\n0,1\n1,2\n", "a", 0, "a", "",
                  {0, 1}, {1, 2}},
        read_case{"CR LF and blank trailing lines", "r.csv", "t,a\r\n0,1\r\n1,2\r\n\r\n\r\n", "a", 0, "a", "", {0, 1}, {1, 2}},
        read_case{"tab separated", "r.tsv", "time\taccel [m/s2]\n0\t1\n1\t-2\n", "accel", 0, "accel", "m/s2", {0, 1},
                  {1, -2}},
        read_case{"a column ending early", "r.csv", "t,a,b\n0,1,5\n1,2,6\n2,3,\n", "b", 0, "b", "", {0, 1}, {5, 6}}));

// message is what must follow the file path exactly in the error text.
struct fault {
    const char* what;
    std::string file, text, selector;
    double sample_rate;
    std::string message;  // after the path
};

void PrintTo(const fault& c, std::ostream* os) { *os << c.what; }

class delimited_faults : public ::testing::TestWithParam<fault> {};

// error_of yields the text of the error thrown by the read, and the whole text must match.
TEST_P(delimited_faults, stop_the_read_naming_the_place) {
    const fault& c = GetParam();
    record_file f(c.file, c.text);
    read_options options;
    options.sample_rate = c.sample_rate;
    EXPECT_EQ(f.path + c.message, error_of([&] { read_channel(f.path, c.selector, options); }));
}

INSTANTIATE_TEST_SUITE_P(
    files, delimited_faults,
    ::testing::Values(
        fault{"bad number", "drop.csv", "time,a,b\n0,1,1\n1,2,2\n2,3,3\n3,4,4\n4,5,5\n5,6,1.2x\n", "b", 0,
              ", line 7, column 3: \"1.2x\" is not a number"},
        fault{"bad time", "r.csv", "time,a\n0,1\n1s,2\n", "a", 0, ", line 3, column 1: \"1s\" is not a number"},
        fault{"time missing", "r.csv", "a,time\n1,0\n2,\n", "a", 0, ", line 3, column 2: the time is missing"},
        fault{"short row", "r.csv", "time,a,b\n0,1,2\n1,2\n", "b", 0,
              ", line 3: the row ends after column 2; the value of \"b\" (column 3) is missing"},
        fault{"value after the column ended", "r.csv", "t,a\n0,1\n1,\n2,3\n", "a", 0,
              ", line 4, column 2: a value after the column ended with an empty field on line 3"},
        fault{"line counted through a quoted line break", "r.csv", "t,\"two\nlines\"\n0,1\n0.5,zz\n", "1", 0,
              ", line 4, column 2: \"zz\" is not a number"},
        fault{"quote not closed", "r.csv", "t,a\n0,1\n1,\"2\n", "a", 0, ", line 3: a quoted field is not closed"},
        fault{"text after a closing quote", "r.csv", "t,a\n0,\"1\"x\n", "a", 0,
              ", line 2, column 2: text after the closing quote of a quoted field"},
        fault{"no names", "r.csv", "0,1\n1,2\n", "1", 0, ", line 1: holds numbers where the names of the columns belong"},
        fault{"empty file", "r.csv", "\n\n", "1", 0, ": holds no row of column names"},
        fault{"time unit unknown", "r.csv", "a,time (min)\n1,0\n2,1\n", "a", 0,
              ", line 1, column 2: the time unit \"min\" is none of s, ms and us"},
        fault{"time not increasing", "r.csv", "t,a\n1,1\n0.5,2\n", "a", 0,
              ", line 3, column 1: the time 0.5 is not after the time before it, 1"},
        fault{"value not finite", "r.csv", "t,a\n0,1\n1,nan\n", "a", 0, ", line 3, column 2: the value nan is not finite"},
        fault{"no time column and no sample rate", "r.csv", "a,b\n1,2\n3,4\n", "a", 0,
              ": has no time column (a column named time, t or X_Value) and no sample rate is given"},
        fault{"one sample", "r.tsv", "t\ta\n0\t1\n", "a", 0, ", channel \"a\": holds 1 sample; at least 2 are needed"},
        fault{"unknown channel", "r.csv", "t,a [g],b\n0,1,2\n1,2,3\n", "c", 0,
              ": no channel \"c\"; its channels are 1 \"a\", 2 \"b\""},
        fault{"the time column is no channel", "r.csv", "t,a\n0,1\n1,2\n", "t", 0,
              ": no channel \"t\"; its channels are 1 \"a\""}));

}  // namespace

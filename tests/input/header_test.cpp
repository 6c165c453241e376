// The header rule: which lines look like text, how many lines a file's
// header has, the echo of those lines, and where the samples start.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

#include "input/header.h"
#include "core/output.h"
#include "core/text_in.h"
#include "run/whole_run.h"
#include "support/harness.h"

namespace {

using namespace basetrim_test;

// A single line and whether looks_like_text must call it text.
struct text_case {
    std::string line;
    bool text;
};

// Prints the line through whole_run::shown so that gtest names each case by its content.
void PrintTo(const text_case& c, std::ostream* os) { *os << whole_run::shown(c.line); }

class text_rule : public ::testing::TestWithParam<text_case> {};

TEST_P(text_rule, decides_each_line) {
    // The line is printed between bars so leading and trailing white space shows on a failure.
    EXPECT_EQ(GetParam().text, basetrim::looks_like_text(GetParam().line)) << "|" << GetParam().line << "|";
}

// Worked from these cases: an upper-case E is excused only when some E on the same line is
// directly followed by + or -, and a lower-case e is excused the same way, each on its own. So
// "1E5 2E-3" is not text, but "1E5 2e-3" is, since its E has no signed partner. Brackets, dashes,
// colons and non-ASCII bytes never make a line text, while ';' and '@' do.
INSTANTIATE_TEST_SUITE_P(
    lines, text_rule,
    ::testing::Values(
        text_case{"Time (sec)   Accel (G)", true}, text_case{"0.000000e+00  1.234e-03", false},
        text_case{"1.5E+01, 2.0E-01", false}, text_case{"1.0E5  2.0", true}, text_case{"1.0e5 2.0e-3", false},
        text_case{"1.0E+00 2.0e5", true}, text_case{"------", false}, text_case{"(1)", false},
        text_case{"12:00:01", false}, text_case{"x", true},
        // The exceptions for E and e work on the whole line, each on its own.
        text_case{"E", true}, text_case{"e", true}, text_case{"E+", false}, text_case{"E-", false},
        text_case{"e+", false}, text_case{"e-", false}, text_case{"1E5 2E-3", false}, text_case{"1E5 2e-3", true},
        text_case{"1e5 2E+3", true}, text_case{"1E+5 2e-5", false}, text_case{"1.0E-5 e", true},
        text_case{"1.0e-5 X", true}, text_case{"1.0E+5 x", true}, text_case{"1E +5", true},
        text_case{"+E1", true}, text_case{"-E1", true}, text_case{"E-E", false}, text_case{"e+e", false},
        text_case{"1E5\n", true}, text_case{"1E-5 2E5\r\n", false},
        // Nothing but numbers, separators and white space.
        text_case{"", false}, text_case{"\r\n", false}, text_case{" \t \n", false},
        text_case{"-1.5, +2.25e+01\r\n", false}, text_case{"[1] {2} _ ' \" | \\ ~ ` : ( ) . , + -", false},
        text_case{"0.1\xC2\xB0 2.0", false}, text_case{"1.0; 2.0", true}, text_case{"1 @ 2", true}));

// Places every byte from 1 to 255 between two numbers. Only the 52 ASCII letters and the 14 listed
// marks may make the line text, and the final count pins the total at 66.
TEST(text_rule, exactly_letters_and_fourteen_marks_make_a_line_text) {
    const std::string_view marks = "!#$%^&*/><?=;@";
    int text_chars = 0;
    for (int c = 1; c < 256; ++c) {
        const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
        const bool mark = marks.find(static_cast<char>(c)) != std::string_view::npos;
        std::string line = "1.0 ";
        line += static_cast<char>(c);
        line += " 2.0\n";
        EXPECT_EQ(letter || mark, basetrim::looks_like_text(line)) << "character " << c;
        text_chars += letter || mark;
    }
    EXPECT_EQ(66, text_chars);
}

// count starts at -1 so that a scan which never set it cannot pass for a zero count. next stays
// empty when nothing is left to read.
struct header_result {
    int64_t count = -1;
    std::string console;
    std::optional<std::string> next;  // the line the sample reader reads first
};

// Counts the header of a temporary file, keeps what was echoed to the console, then reads one more
// line. That line shows where count_header_lines left the input, which is where the sample reader
// would begin.
header_result scan(const std::string& content) {
    temp_dir dir("header");
    write_file(dir.file("in.txt"), content);
    basetrim::text_in in;
    EXPECT_TRUE(in.open(dir.file("in.txt")));
    basetrim::out_text con;
    header_result h;
    h.count = basetrim::count_header_lines(in, con);
    h.console = con.str();
    if (in.read_line()) h.next = std::string(in.line());
    return h;
}

// Exact console text printed before the echo, with its leading space and two trailing line ends;
// for 2 it is "\n 2 header lines detected \n\n".
std::string count_line(int n) { return "\n " + std::to_string(n) + " header lines detected \n\n"; }

struct file_case {
    const char* what;
    std::string content;
    int count;
    std::string echo;                  // what follows the count line
    std::optional<std::string> next;   // first line after the header
};

void PrintTo(const file_case& c, std::ostream* os) { *os << c.what; }

class header_files : public ::testing::TestWithParam<file_case> {};

TEST_P(header_files, count_echo_and_position) {
    const file_case& c = GetParam();
    header_result h = scan(c.content);
    EXPECT_EQ(c.count, h.count) << c.what;
    EXPECT_EQ(count_line(c.count) + c.echo, h.console) << c.what;
    EXPECT_EQ(c.next, h.next) << c.what;
}

// Worked: numeric_lines(2, 3) is "2.0 4.5\n3.0 6.5\n". No line contains a letter or mark, so none
// is text.
std::string numeric_lines(int from, int to) {
    std::string s;
    for (int k = from; k <= to; ++k) s += std::to_string(k) + ".0 " + std::to_string(2 * k) + ".5\n";
    return s;
}

// Echo expected for the given lines: each one is preceded by a space and followed by "\n ". Lines
// "a" and "b" give " a\n  b\n ".
std::string echo_of(const std::string& lines) {
    std::string e;
    for (const std::string& line : split_lines(lines)) e += " " + line + "\n ";
    return e;
}

// 700 characters split into pieces of at most 299 as 299 + 299 + 102; these strings build the
// expected echo of such a line.
const std::string a299(299, 'a'), a102(102, 'a');

INSTANTIATE_TEST_SUITE_P(
    files, header_files,
    ::testing::Values(
        file_case{"title and column names", "Shock record\nTime (s) Accel (g)\n0 1\n1 2\n", 2,
                  " Shock record\n  Time (s) Accel (g)\n ", "0 1\n"},
        file_case{"numbers ending with END", "0 1\n1 2\n2 3\nEND\n", 4, " 0 1\n  1 2\n  2 3\n  END\n ", std::nullopt},
        file_case{"title, numbers, text at line 50", "Title\n" + numeric_lines(2, 49) + "note\n" + numeric_lines(51, 53),
                  50, echo_of("Title\n" + numeric_lines(2, 49) + "note\n"), "51.0 102.5\n"},
        file_case{"empty file", "", 0, "", std::nullopt},
        file_case{"no text lines", "0.0 1.5E+00\n1.0e-3 -2.0e+01\n", 0, "", "0.0 1.5E+00\n"},
        file_case{"700 letters are three lines", std::string(700, 'a') + "\n0 1\n", 3,
                  " " + a299 + "  " + a299 + "  " + a102 + "\n ", "0 1\n"},
        file_case{"a letter in the third piece only", std::string(600, '0') + "x" + std::string(99, '0') + "\n0 1\n", 3,
                  " " + std::string(299, '0') + "  " + std::string(299, '0') + "  00x" + std::string(99, '0') + "\n ",
                  "0 1\n"},
        file_case{"a letter in the first piece only", "x" + std::string(699, '0') + "\n0 1\n", 1,
                  " x" + std::string(298, '0') + " ", std::string(299, '0')},
        file_case{"299 letters: the line end is a line of its own", a299 + "\n0 1\n", 1, " " + a299 + " ", "\n"},
        file_case{"carriage-return line ends are echoed as read", "Title\r\n0 1\r\n", 1, " Title\r\n ", "0 1\r\n"},
        file_case{"last line text without a line end", "0 1\n1 2\nend", 3, " 0 1\n  1 2\n  end ", std::nullopt},
        file_case{"blank lines before the title count", "\n\nTitle\n0 1\n", 3, " \n  \n  Title\n ", "0 1\n"}));

// The scan reads a bounded number of lines, a line longer than 299
// characters counting once per piece, so an endless input stops.
struct bound_case {
    // bound is the largest number of lines the scan may read; stops says whether exceeding it is
    // expected.
    const char* what;
    std::string content;
    int64_t bound;
    bool stops;
};

void PrintTo(const bound_case& c, std::ostream* os) { *os << c.what; }

class scan_bound : public ::testing::TestWithParam<bound_case> {};

// Below the bound, only "Title" is text, so the count is 1. Past it, run_stop is thrown and the
// console carries the stop message naming the file and the bound.
TEST_P(scan_bound, stops_past_it_naming_the_file) {
    const bound_case& c = GetParam();
    temp_dir dir("scan_bound");
    write_file(dir.file("in.txt"), c.content);
    basetrim::text_in in;
    ASSERT_TRUE(in.open(dir.file("in.txt")));
    basetrim::out_text con;
    if (!c.stops) {
        EXPECT_EQ(1, basetrim::count_header_lines(in, con, c.bound)) << con.str();
        return;
    }
    EXPECT_THROW(basetrim::count_header_lines(in, con, c.bound), basetrim::run_stop);
    EXPECT_EQ("\n Stop: the input file " + dir.file("in.txt") + " holds more than " + std::to_string(c.bound) +
                  " lines; no record is that long \n",
              con.str());
}

// Worked: three lines meet a bound of 3, and a fourth stops the scan even without a line end.
// "Title" plus 400 zeros is 1 + 2 pieces (299 + 101), which is more than 2. Blank lines are lines
// too.
INSTANTIATE_TEST_SUITE_P(
    files, scan_bound,
    ::testing::Values(bound_case{"as many lines as the bound", "Title\n0 1\n1 2\n", 3, false},
                      bound_case{"one line more", "Title\n0 1\n1 2\n3 4\n", 3, true},
                      bound_case{"a last line without a line end", "Title\n0 1\n1 2\n3", 3, true},
                      bound_case{"a long line counts once per piece", "Title\n" + std::string(400, '0') + "\n", 2, true},
                      bound_case{"blank lines count", "Title\n\n\n", 3, false}));

// /dev/zero yields bytes with no line end, so only the per-piece count can end the scan. The test
// is skipped where that device cannot be opened.
TEST(scan_bound, an_endless_input_stops) {
    basetrim::text_in in;
    if (!in.open("/dev/zero")) GTEST_SKIP() << "no /dev/zero here";
    basetrim::out_text con;
    EXPECT_THROW(basetrim::count_header_lines(in, con, 10000), basetrim::run_stop);
    EXPECT_EQ("\n Stop: the input file /dev/zero holds more than 10000 lines; no record is that long \n", con.str());
}

}  // namespace

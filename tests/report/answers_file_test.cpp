// The answers file: tokens in the order of basetrim's prompts.
#include <gtest/gtest.h>

#include <cstring>

#include "report/answers_file.h"
#include "support/harness.h"

namespace {

using namespace basetrim::report;

// The 15 answers in prompt order: five file names, the dmax and slope weights, trials, the
// arbitrary integer, two frequency and amplitude pairs, the maximum exponent and the maximum
// number of points. These are followed by one extra token, "a".
const char* example = "shock.txt\nbase.txt\ncorr.txt\nsrs.txt\ncoef.txt\n1\n1\n300\n0\n20 8\n1000 400\n0.5\n60\na\n";

TEST(answers_file, example_fills_every_answer) {
    report_request req;
    parse_answers(example, "answers.txt", req);
    const basetrim::answers& a = req.ans;
    EXPECT_EQ("shock.txt", a.input_name);
    EXPECT_EQ("base.txt", a.baseline_name);
    EXPECT_EQ("corr.txt", a.corrected_name);
    EXPECT_EQ("srs.txt", a.srs_name);
    EXPECT_EQ("coef.txt", a.coef_name);
    EXPECT_EQ(1.0, a.dmax_weight);
    EXPECT_EQ(1.0, a.slope_weight);
    EXPECT_EQ(300, a.ntrials);
    EXPECT_EQ(0, a.seed_skip);
    EXPECT_EQ(20.0, a.ref_freq[0]);
    EXPECT_EQ(8.0, a.ref_amp[0]);
    EXPECT_EQ(1000.0, a.ref_freq[1]);
    EXPECT_EQ(400.0, a.ref_amp[1]);
    EXPECT_EQ(0.5, a.max_exponent);
    EXPECT_EQ(60, a.max_points);
    EXPECT_EQ("answers.txt", req.answers_name);
    // given has one entry for each answer, then at index 15 the token after them. It is 0-based,
    // so given[9] is answer 10, the first frequency.
    ASSERT_EQ(16u, req.given.size());
    EXPECT_EQ("a", req.given[15].text);
    EXPECT_EQ("", req.given[15].note);
    EXPECT_EQ("20", req.given[9].text);
    EXPECT_EQ("8", req.given[10].text);
    EXPECT_EQ("", req.given[14].note);
}

TEST(answers_file, layout_of_the_tokens_does_not_matter) {
    report_request lines, one_line;
    parse_answers(example, "a", lines);
    parse_answers("shock.txt base.txt corr.txt srs.txt coef.txt 1 1 300 0 20 8 1000 400 0.5 60 a", "b", one_line);
    // This reuses `lines`, replacing the first parse. The comparisons below check this
    // white-space-heavy layout against the one-line layout.
    parse_answers("  shock.txt\tbase.txt\r\ncorr.txt srs.txt\n\n coef.txt 1 1 300 0 20 8 1000 400 0.5 60 a\r\n", "c",
                  lines);
    EXPECT_EQ(lines.ans.coef_name, one_line.ans.coef_name);
    EXPECT_EQ(lines.ans.max_points, one_line.ans.max_points);
    EXPECT_EQ(lines.ans.ref_amp[1], one_line.ans.ref_amp[1]);
    EXPECT_EQ("a", lines.given[15].text);
}

TEST(answers_file, numbers_convert_as_the_dialogue_reads_them) {
    report_request req;
    // Exactly 15 tokens. The signs, exponents and ".5" convert as numbers, and -7 trials is
    // accepted as a whole number.
    parse_answers("i o1 o2 o3 c 2.5e-1 +3 -7 +12 1e1 .5 2E3 4e+2 7 21", "a", req);
    EXPECT_EQ(0.25, req.ans.dmax_weight);
    EXPECT_EQ(3.0, req.ans.slope_weight);
    EXPECT_EQ(-7, req.ans.ntrials);
    EXPECT_EQ(12, req.ans.seed_skip);
    EXPECT_EQ(10.0, req.ans.ref_freq[0]);
    EXPECT_EQ(0.5, req.ans.ref_amp[0]);
    EXPECT_EQ(2000.0, req.ans.ref_freq[1]);
    EXPECT_EQ(400.0, req.ans.ref_amp[1]);
    // ans keeps 21. The note on answer 15 records that the run would raise it.
    EXPECT_EQ(21, req.ans.max_points);
    EXPECT_EQ("raised to 22", req.given[14].note);  // basetrim runs with at least 22 knots
    // Without a 16th token, given[15] notes that the answers ended.
    EXPECT_EQ("none: the answers end before it", req.given[15].note);
}

TEST(answers_file, extra_tokens_are_noted) {
    report_request req;
    parse_answers(std::string(example) + "b c\n", "a", req);
    // The two tokens beyond the 16th are counted in the note.
    EXPECT_EQ("2 further tokens not read", req.given[15].note);
}

struct bad_case {
    const char* text;
    // The whole what() text expected, beginning with the file name passed in.
    const char* message;
};

void PrintTo(const bad_case& c, std::ostream* os) { *os << '"' << c.text << '"'; }

class answers_file_errors : public ::testing::TestWithParam<bad_case> {};

TEST_P(answers_file_errors, name_the_answer) {
    report_request req;
    try {
        parse_answers(GetParam().text, "ans.txt", req);
        // Parsing without an error fails the case.
        FAIL() << "no error for: " << GetParam().text;
    } catch (const report_error& e) {
        EXPECT_EQ(GetParam().message, std::string(e.what()));
    }
}

// Twelve tokens stop before the 13th answer, the second amplitude. "9999999999" and "3.5" are both
// refused as whole numbers. "20Hz" is refused because trailing letters make it no number.
INSTANTIATE_TEST_SUITE_P(
    cases, answers_file_errors,
    ::testing::Values(
        bad_case{"", "ans.txt: the answers end after 0 of the 15 answers, before the input file"},
        bad_case{"i o1 o2 o3 c 1 1 300 0 20 8 1000",
                 "ans.txt: the answers end after 12 of the 15 answers, before the second coordinate, amplitude"},
        bad_case{"i o1 o2 o3 c 1 1 300 0 20 8 1000 400 0.5",
                 "ans.txt: the answers end after 14 of the 15 answers, before the maximum number of points"},
        bad_case{"i o1 o2 o3 c x 1 300 0 20 8 1000 400 0.5 60",
                 "ans.txt: answer 6, the dmax weight, is not a number: \"x\""},
        bad_case{"i o1 o2 o3 c 1 1 3.5 0 20 8 1000 400 0.5 60",
                 "ans.txt: answer 8, the number of trials, is not a whole number: \"3.5\""},
        bad_case{"i o1 o2 o3 c 1 1 300 9999999999 20 8 1000 400 0.5 60",
                 "ans.txt: answer 9, the arbitrary integer, is not a whole number: \"9999999999\""},
        bad_case{"i o1 o2 o3 c 1 1 300 0 20Hz 8 1000 400 0.5 60",
                 "ans.txt: answer 10, the first coordinate, frequency (Hz), is not a number: \"20Hz\""},
        bad_case{"i o1 o2 o3 c 1 1 300 0 20 8 1000 400 0.5 a",
                 "ans.txt: answer 15, the maximum number of points, is not a whole number: \"a\""}));

TEST(answers_file, unreadable_file_is_named) {
    report_request req;
    try {
        read_answers_file("/nonexistent/answers.txt", req);
        FAIL();
    } catch (const report_error& e) {
        // The system's error text follows in parentheses.
        EXPECT_EQ("/nonexistent/answers.txt: cannot open the answers file (No such file or directory)",
                  std::string(e.what()));
    }
}

TEST(answers_file, file_is_read_whole) {
    basetrim_test::temp_dir dir("answers");
    basetrim_test::write_file(dir.file("a.txt"), example);
    report_request req;
    read_answers_file(dir.file("a.txt"), req);
    EXPECT_EQ(60, req.ans.max_points);
    // The path is kept as answers_name.
    EXPECT_EQ(dir.file("a.txt"), req.answers_name);
}

}  // namespace

namespace {

// An answers file of `size` bytes: the example's answers, then blanks.
std::string answers_of_size(size_t size) { return std::string(example) + std::string(size - std::strlen(example), ' '); }

TEST(answers_file, read_up_to_1_mib) {
    basetrim_test::temp_dir dir("size");
    struct sized {
        std::string name;
        const char* message;  // "" when the file is read
    };
    // The padding blanks leave the answers unchanged, so only the size differs: 1 << 20 bytes
    // exactly, then one byte more.
    basetrim_test::write_file(dir.file("1mib.txt"), answers_of_size(1 << 20));
    basetrim_test::write_file(dir.file("over.txt"), answers_of_size((1 << 20) + 1));
    const sized files[] = {
        {dir.file("1mib.txt"), ""},
        {dir.file("over.txt"), ": the answers file is longer than 1 MiB; an answers file holds the few hundred bytes "
                               "that were piped into basetrim"},
    };
    for (const sized& f : files) {
        report_request req;
        std::string error;
        try {
            read_answers_file(f.name, req);
        } catch (const report_error& e) {
            error = e.what();
        }
        // The expected error is the file name plus the message for the oversize file, and empty
        // for the file that is read.
        EXPECT_EQ(*f.message ? f.name + f.message : "", error);
        if (!*f.message) {
            // The file that is read must still yield the example's answers.
            EXPECT_EQ(60, req.ans.max_points);
        }
    }
}

}  // namespace

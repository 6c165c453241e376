// The file dialogue in whole runs: the report lines and their order, files
// that fail to open, names too long for the name buffer, and earlier results
// kept by a run that does not complete.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "run/whole_run.h"

namespace {

using namespace whole_run;

// The line the program prints for each file it opened, spaces and newline included; the tests join
// these with after_names to match the output exactly.
std::string opened(const std::string& name) { return " File: " + name + " opened. \n"; }
std::string failed(const std::string& name) { return " Failed to open file: " + name + " \n"; }

// The text printed before any report line: all four file prompts come first and the reports
// follow, so the dialogue asks every name before it opens any file.
const std::string after_names =
    "\n\n The input file must have two columns:  time(sec) & amplitude(units) "
    "\n\n Enter input filename\n"
    "\n Enter output filename 1\n"
    "\n Enter output filename 2\n"
    "\n Enter SRS output filename 3\n";

// Names are echoed as typed, not resolved, so "sub/../base.txt" stays as it is. Output file 3 gets
// no report line but is still written, and the coefficient prompt comes right after the third
// report.
TEST(file_dialogue, reports_three_files_with_their_names_as_typed) {
    run_dir d("report");
    std::filesystem::create_directory(d.file("sub"));
    std::vector<std::string> tokens = default_tokens();
    tokens[a_input] = "./in.txt";
    tokens[a_base] = "sub/../base.txt";
    tokens[a_srs] = "sub/srs.txt";
    run_result r = d.run(tokens);
    EXPECT_EQ(97, r.status);
    EXPECT_NE(std::string::npos, r.out.find(after_names + opened("./in.txt") + opened("sub/../base.txt") +
                                            opened("corr.txt") + "\n Enter coefficient filename \n"))
        << r.out.substr(0, 600);
    // Exactly three report lines, for the input and output files 1 and 2; the SRS name under sub/
    // adds none.
    EXPECT_EQ(3u, count_of(r.out, " File: "));
    EXPECT_EQ(0u, count_of(r.out, "Failed"));
    EXPECT_TRUE(file_exists(d.file("sub/srs.txt")));
}

// A file that does not open: the report lines are printed all the same,
// then the run stops at once.
struct open_failure {
    // Names the case in failure messages and, through PrintTo, in the test output.
    const char* what;
    int index;          // the answer replaced
    const char* name;   // by this name, which does not open
    std::string reports;  // the three report lines
    bool after_coef;    // the stop follows the coefficient prompt
};

// Lets gtest print the case by its description instead of dumping its bytes.
void PrintTo(const open_failure& c, std::ostream* os) { *os << c.what; }

class open_failures : public ::testing::TestWithParam<open_failure> {};

TEST_P(open_failures, stop_right_after_the_report) {
    const open_failure& c = GetParam();
    run_dir d("open_failure");
    std::vector<std::string> tokens = default_tokens();
    // An index of -1 replaces no answer; instead a folder takes the trial file's name, so the run
    // fails there while every name answered opens.
    if (c.index >= 0) tokens[c.index] = c.name;
    else std::filesystem::create_directory(d.file("temp_file.out"));  // the trial file cannot be written
    run_result r = d.run(tokens);
    EXPECT_EQ(1, r.status) << c.what;
    EXPECT_EQ("", r.err);
    const std::string stop = final_stop(r.out);
    ASSERT_NE("", stop) << c.what << ":\n" << r.out;
    EXPECT_NE(std::string::npos, stop.find(c.name)) << stop;
    const std::string expected_end =
        after_names + c.reports + (c.after_coef ? "\n Enter coefficient filename \n" : "");
    // Only the prompts and the three report lines may come before the stop, and for the
    // coefficient case also its prompt; nothing after the failure is printed.
    EXPECT_TRUE(ends_with(before_stop(r.out), expected_end)) << c.what << ":\n" << r.out;
    // A failure replaces a report line rather than adding one. The "output file 3" case still
    // counts three, since that file never has a report line.
    EXPECT_EQ(3u, count_of(r.out, " File: ") + count_of(r.out, " Failed to open file: ")) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    files, open_failures,
    ::testing::Values(
        open_failure{"missing input file", a_input, "nope.txt", failed("nope.txt") + opened("base.txt") + opened("corr.txt"),
                     false},
        open_failure{"output file 1 in a missing folder", a_base, "nodir/base.txt",
                     opened("in.txt") + failed("nodir/base.txt") + opened("corr.txt"), false},
        open_failure{"output file 2 in a missing folder", a_corr, "nodir/corr.txt",
                     opened("in.txt") + opened("base.txt") + failed("nodir/corr.txt"), false},
        open_failure{"output file 3 in a missing folder", a_srs, "nodir/srs.txt",
                     opened("in.txt") + opened("base.txt") + opened("corr.txt"), false},
        open_failure{"trial file is a folder", -1, "temp_file.out",
                     opened("in.txt") + opened("base.txt") + opened("corr.txt"), false},
        open_failure{"coefficient file in a missing folder", a_coef, "nodir/coef.txt",
                     opened("in.txt") + opened("base.txt") + opened("corr.txt"), true}));

// Both bad names are reported in order, and output file 1 between them still shows as opened. The
// stop waits until all three reports are printed.
TEST(file_dialogue, several_failures_are_all_reported_before_the_stop) {
    run_dir d("two_failures");
    std::vector<std::string> tokens = default_tokens();
    tokens[a_input] = "nope.txt";
    tokens[a_corr] = "nodir/corr.txt";
    run_result r = d.run(tokens);
    EXPECT_EQ(1, r.status);
    EXPECT_TRUE(ends_with(before_stop(r.out), after_names + failed("nope.txt") + opened("base.txt") +
                                                  failed("nodir/corr.txt")))
        << r.out;
    EXPECT_NE("", final_stop(r.out));
}

// A folder given as input passes the report stage, so the stop must come while reading, before the
// trials prompt asked for later.
TEST(file_dialogue, input_that_is_a_folder_stops_when_read) {
    run_dir d("input_folder");
    std::filesystem::create_directory(d.file("rec"));
    std::vector<std::string> tokens = default_tokens();
    tokens[a_input] = "rec";
    run_result r = d.run(tokens);
    EXPECT_EQ(1, r.status);
    EXPECT_EQ("", r.err);
    EXPECT_NE("", final_stop(r.out)) << r.out;
    EXPECT_EQ(std::string::npos, r.out.find("Enter the number of trials"));
}

// A name of `length` characters that the file system resolves to `name`
// in the working folder.
std::string padded(const std::string& name, size_t length) {
    // The length must be at least name.size(), and the pad must be 0 or at least 2 for the result
    // to have exactly length characters.
    size_t pad = length - name.size();
    // An odd pad starts with ".//" (3 characters), then "./" pairs keep it odd. For example,
    // "in.txt" padded to 260 is 127 "./" pairs (254) plus 6 characters, and a 7-character name
    // takes ".//" plus 125 pairs.
    std::string prefix = pad % 2 ? ".//" : "";
    while (prefix.size() < pad) prefix += "./";
    return prefix + name;
}

// Indexed by the answer index; the names become the test suffixes, so a_input through a_coef run 0
// to 4.
const char* const name_tags[] = {"input", "output_1", "output_2", "output_3", "coefficient"};

class long_names : public ::testing::TestWithParam<int> {};

TEST_P(long_names, of_260_characters_stop_before_opening) {
    const int index = GetParam();
    const std::string plain = default_tokens()[index];
    // 260 characters is the first length refused; the 259 test below shows one fewer is accepted.
    const std::string name = padded(plain, 260);
    ASSERT_EQ(260u, name.size());
    run_dir d("long_name");
    std::vector<std::string> tokens = default_tokens();
    tokens[index] = name;
    run_result r = d.run(tokens);
    EXPECT_EQ(1, r.status);
    EXPECT_EQ("", r.err);
    const std::string stop = final_stop(r.out);
    ASSERT_NE("", stop) << r.out;
    // The stop quotes the prompt's label and gives the limit 260, and the output ends with that
    // prompt, so the name is refused as soon as it is read.
    EXPECT_NE(std::string::npos, stop.find(std::string("\"") + prompts[index].label + "\"")) << stop;
    EXPECT_NE(std::string::npos, stop.find("260")) << stop;
    EXPECT_TRUE(ends_with(before_stop(r.out), prompts[index].printed)) << stop;
    // The record in.txt is already in the folder before the run, so only an output name can show
    // whether a file was opened.
    if (index != a_input) {
        EXPECT_FALSE(file_exists(d.file(plain))) << plain << " was opened";
    }
    // The refused name never appears in the output, neither in a report line nor in the stop.
    EXPECT_EQ(std::string::npos, r.out.find(name)) << "the name is not echoed as opened";
}

INSTANTIATE_TEST_SUITE_P(names, long_names, ::testing::Values(a_input, a_base, a_corr, a_srs, a_coef),
                         [](const ::testing::TestParamInfo<int>& info) { return std::string(name_tags[info.param]); });

TEST(long_names, of_259_characters_are_used) {
    run_dir d("name_259");
    std::vector<std::string> tokens = default_tokens();
    for (int k = a_input; k <= a_coef; ++k) {
        tokens[k] = padded(tokens[k], 259);
        ASSERT_EQ(259u, tokens[k].size());
    }
    run_result r = d.run(tokens);
    EXPECT_EQ(97, r.status) << final_stop(r.out);
    EXPECT_NE(std::string::npos,
              r.out.find(opened(tokens[a_input]) + opened(tokens[a_base]) + opened(tokens[a_corr])));
    // Each padded name leads to its plain name in the working folder, so the results must land
    // there with content.
    for (const char* name : {"base.txt", "corr.txt", "srs.txt", "coef.txt"})
        EXPECT_FALSE(read_file(d.file(name)).empty()) << name;
}

// Earlier results under the output names stay as they were when the run
// stops, wherever it stops; the trial file is rewritten once it is opened.
struct kept_case {
    const char* what;
    int index;  // the answer replaced
    // Replaces the answer at index.
    const char* token;
    // The text the run folder's record is made with.
    std::string record;
    // Whether the trial file is expected empty afterwards, meaning the run got as far as opening
    // it.
    bool trial_file_emptied;
};

void PrintTo(const kept_case& c, std::ostream* os) { *os << c.what; }

class earlier_results : public ::testing::TestWithParam<kept_case> {};

std::string zero_record() {
    std::string record;
    // Gives 200 lines from "0.000 0" to "0.199 0", a record of all-zero amplitude.
    for (int i = 0; i < 200; ++i) record += basetrim_test::format("%.3f 0\n", i * 1e-3);
    return record;
}

TEST_P(earlier_results, stay_when_the_run_stops) {
    const kept_case& c = GetParam();
    run_dir d("kept", c.record);
    const char* results[] = {"base.txt", "corr.txt", "srs.txt", "coef.txt"};
    for (const char* name : results) write_file(d.file(name), std::string("earlier ") + name + "\n");
    write_file(d.file("temp_file.out"), "earlier trials\n");
    std::vector<std::string> tokens = default_tokens();
    tokens[c.index] = c.token;
    run_result r = d.run(tokens);
    EXPECT_EQ(1, r.status) << c.what;
    for (const char* name : results)
        EXPECT_EQ(std::string("earlier ") + name + "\n", read_file(d.file(name))) << c.what << ": " << name;
    // Every stop here except the clash comes after the trial file is opened and emptied. The clash
    // stops at output file 3, before the trial file, so it keeps its text.
    EXPECT_EQ(c.trial_file_emptied ? "" : "earlier trials\n", read_file(d.file("temp_file.out"))) << c.what;
    // The six names and nothing more: no extra file is left behind, whatever the stop.
    EXPECT_EQ((std::set<std::string>{"in.txt", "base.txt", "corr.txt", "srs.txt", "coef.txt", "temp_file.out"}),
              names_in(d.file(".")))
        << c.what << ": nothing else is left behind";
}

INSTANTIATE_TEST_SUITE_P(
    stops, earlier_results,
    ::testing::Values(kept_case{"missing input file", a_input, "nope.txt", shock_record(), true},
                      kept_case{"coefficient file in a missing folder", a_coef, "nodir/coef.txt", shock_record(), true},
                      kept_case{"bad weight", a_dmax_weight, "x", shock_record(), true},
                      kept_case{"bad data line", a_ntrials, "2", "0 1\n1 2\n3\n", true},
                      kept_case{"no trials", a_ntrials, "0", shock_record(), true},
                      kept_case{"stop in the first trial (rms error)", a_ntrials, "5", zero_record(), true},
                      kept_case{"output name clashing with the input", a_srs, "in.txt", shock_record(), false}));

TEST(file_dialogue, existing_trial_file_is_rewritten) {
    run_dir d("trial_file");
    // 5000 '#' characters plus a leftover case block; a rewrite that only overwrote the start
    // would leave the '#' characters behind.
    write_file(d.file("temp_file.out"), std::string(5000, '#') + "\ncase \n7 \t 1 \t 1 \t 20 \n");
    run_result r = d.run(default_tokens());
    ASSERT_EQ(97, r.status);
    const std::string trials = read_file(d.file("temp_file.out"));
    // Position 0 means the new content starts the file, beginning with case 0.
    EXPECT_EQ(0u, trials.find("case \n0 \t")) << trials.substr(0, 60);
    EXPECT_EQ(std::string::npos, trials.find('#'));
    EXPECT_EQ(2u, record_knot_counts(trials).size());
}

}  // namespace

// The report's numbers from a whole run of basetrim on the shipped example,
// and the checks that the files belong together.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>

#include "input/header.h"
#include "input/samples.h"
#include "report/answers_file.h"
#include "report/gather.h"
#include "report/numbers.h"
#include "report_support.h"
#include "spectrum/engine.h"
#include "support/harness.h"

namespace {

using namespace basetrim;
using namespace basetrim::report;
using basetrim_test::read_file;
using basetrim_test::split_lines;
using basetrim_test::write_file;

// One run of the example, shared by the tests; each test that changes a
// file works on a copy.
class example_run : public ::testing::Test {
protected:
    // Runs basetrim on the example once for the whole suite. status_ keeps run_example's result,
    // and tests that need the run assert it is 97 before reading the folder.
    static void SetUpTestSuite() {
        dir_ = new basetrim_test::temp_dir("example");
        status_ = report_test::run_example(dir_->path());
    }
    static void TearDownTestSuite() {
        delete dir_;
        // Reset so no test of a later suite can reach the deleted folder.
        dir_ = nullptr;
    }

    // The answers file of the run, with its names in folder `dir`.
    static report_request request(const std::string& dir) {
        report_request req;
        read_answers_file(dir + "/answers.txt", req);
        // Each of the five file names is prefixed with `dir`, so gather_report reads the folder
        // passed in and not the working directory; this is what lets error_of point at a copy.
        for (std::string* name : {&req.ans.input_name, &req.ans.baseline_name, &req.ans.corrected_name,
                                  &req.ans.srs_name, &req.ans.coef_name})
            *name = dir + "/" + *name;
        return req;
    }

    // A copy of the run in a folder of its own.
    std::unique_ptr<basetrim_test::temp_dir> copy() {
        auto c = std::make_unique<basetrim_test::temp_dir>("copy");
        // Entries keep their file names, so the copied answers.txt still names the copied files.
        for (const auto& e : std::filesystem::directory_iterator(dir_->path()))
            std::filesystem::copy_file(e.path(), c->file(e.path().filename().string()));
        return c;
    }

    // The error that gathering the copy `dir` gives.
    static std::string error_of(const std::string& dir) {
        // Only report_error is caught; any other exception leaves the test. A gather that succeeds
        // returns "(no error)", so EXPECT_EQ shows that text beside the expected message.
        try {
            gather_report(request(dir));
        } catch (const report_error& e) {
            return e.what();
        }
        return "(no error)";
    }

    // Shared by every test of the suite; tests that edit files work on a copy() so the others keep
    // reading the run as written.
    static basetrim_test::temp_dir* dir_;
    static int status_;
};

basetrim_test::temp_dir* example_run::dir_ = nullptr;
int example_run::status_ = -1;

TEST_F(example_run, reads_the_whole_run) {
    ASSERT_EQ(97, status_);
    const report_data d = gather_report(request(dir_->path()));
    EXPECT_EQ(8000, d.th.n);
    EXPECT_EQ(8000u, d.baseline.size());
    EXPECT_EQ(8000u, d.corrected.size());
    EXPECT_EQ(d.th.xa, d.time);
    EXPECT_EQ("", d.time_note);
    // coef.txt has one line per knot, so its line count must equal the number of knot times.
    EXPECT_EQ(split_lines(read_file(dir_->file("coef.txt"))).size(), d.knot_t.size());
    ASSERT_TRUE(d.plan);
    EXPECT_EQ(45, d.plan->nspec);  // 20,000 samples per second: grid up to 1810 Hz
    EXPECT_TRUE(d.before.ok) << d.before.messages;
    EXPECT_TRUE(d.after.ok) << d.after.messages;
    // nspec 45 indexes the grid from 0 to 45, so 46 spectrum positions; the loop below also runs
    // `j <= nspec`.
    EXPECT_EQ(46u, d.srs_pos.size());
    // srs_difference is relative: the note test below yields about 0.2/1.514 from one changed
    // value.
    EXPECT_LE(d.srs_difference, 1e-3);
    EXPECT_EQ("", d.srs_note);
}

// Sets the record and grid up the way basetrim does and runs the spectrum once on its own. The
// comparisons use exact equality, so gather_report must take this same path and not a
// recomputation with other rounding.
TEST_F(example_run, before_is_the_spectrum_run_of_the_record) {
    const report_data d = gather_report(request(dir_->path()));
    // The record and the grid as basetrim sets them up, and one spectrum run.
    text_in in;
    ASSERT_TRUE(in.open(dir_->file("shock.txt")));
    out_text sink;
    time_history th;
    // The header lines are counted first, and read_samples starts after them.
    read_samples(th, in, sink, count_header_lines(in, sink));
    auto plan = std::make_unique<spectrum_plan>();
    plan_spectrum(*plan, d.req.ans, th, sink);
    auto work = std::make_unique<spectrum_work>();
    const spectrum_result r = compute_spectrum(*work, *plan, th.amp_in);
    EXPECT_EQ(r.dmax, d.before.dmax);
    EXPECT_EQ(r.ave_slope, d.before.ave_slope);
    for (int32_t j = 0; j <= plan->nspec; ++j) EXPECT_EQ(work->xmax[j], d.before.pos[j]);
}

TEST_F(example_run, after_matches_the_chosen_trial_of_the_run) {
    const report_data d = gather_report(request(dir_->path()));
    // basetrim recorded the chosen trial's measures in temp_file.out (4
    // digits); its slot is the best case of the transcript.
    const std::string transcript = read_file(dir_->file("transcript.txt"));
    // "best case = " is 12 characters, so the substring starts at the number; stoi stops at the
    // first character that is not a digit.
    const size_t at = transcript.find("best case = ");
    ASSERT_NE(std::string::npos, at);
    const int best = std::stoi(transcript.substr(at + 12));
    const std::vector<std::string> lines = split_lines(read_file(dir_->file("temp_file.out")));
    int slot = -1;
    double dmax = -1, slope = -1;
    // Each line holding a 'c' opens a trial, and slot counts trials from 0. The line after it has
    // an integer, skipped by `%*d`, then dmax and slope. `i + 1 < size` keeps `lines[i + 1]`
    // inside the file.
    for (size_t i = 0; i + 1 < lines.size(); ++i)
        if (lines[i].find('c') != std::string::npos && ++slot == best) {
            std::sscanf(lines[i + 1].c_str(), "%*d %lf %lf", &dmax, &slope);
            break;
        }
    // Fewer trials than `best` leaves slot short of it, and the test stops here.
    ASSERT_EQ(best, slot);
    // A tolerance of 0.2% of the value, since temp_file.out has only 4 digits.
    EXPECT_NEAR(dmax, d.after.dmax, 2e-3 * dmax);
    EXPECT_NEAR(slope, d.after.ave_slope, 2e-3 * slope);
    // The correction is what the run was for: a smaller dmax, and a velocity
    // that comes back to rest instead of drifting.
    EXPECT_LT(d.after.dmax, d.before.dmax);
    // Uncorrected velocity must end above 1.0, and the corrected velocity below 5% of that end
    // value; for example, 2.0 before allows at most 0.1 after.
    EXPECT_GT(std::fabs(d.vel_before.back()), 1.0);
    EXPECT_LT(std::fabs(d.vel_after.back()), 0.05 * std::fabs(d.vel_before.back()));
}

TEST_F(example_run, velocity_is_the_integral_of_the_time_axis) {
    const report_data d = gather_report(request(dir_->path()));
    // Exact equality: the velocities must come from velocity() over the report's own time axis,
    // not from another integration.
    EXPECT_EQ(velocity(d.time, d.th.amp_in), d.vel_before);
    EXPECT_EQ(velocity(d.time, d.corrected), d.vel_after);
}

// Drops the last line of a file.
void drop_last_line(const std::string& path) {
    std::string text = read_file(path);
    // The search starts at size-2 to pass the final newline, so the erase removes the last line
    // with its newline. This expects a file ending in '\n' with more than one line.
    text.erase(text.rfind('\n', text.size() - 2) + 1);
    write_file(path, text);
}

// Replaces the first occurrence of `from` in a file.
void replace_in(const std::string& path, const std::string& from, const std::string& to) {
    std::string text = read_file(path);
    size_t at = text.find(from);
    // An ASSERT in a void helper returns only from the helper; the calling test goes on and
    // reports the failure.
    ASSERT_NE(std::string::npos, at) << from;
    text.replace(at, from.size(), to);
    write_file(path, text);
}

// Each block edits its own copy, and the copy is removed when the block ends, so one edit never
// reaches the next block.
TEST_F(example_run, files_of_another_record_are_refused) {
    {
        auto c = copy();
        drop_last_line(c->file("corr.txt"));
        EXPECT_EQ(c->file("corr.txt") + ": 7999 samples, the record has 8000; the result files are not from this record",
                  error_of(c->path()));
    }
    {
        auto c = copy();
        replace_in(c->file("base.txt"), " 1.0000000e-04 \t", " 1.0000100e-04 \t");
        EXPECT_EQ(c->file("base.txt") +
                      ": sample 3 has the time 0.000100001, the record 0.0001; the result files are not from this record",
                  error_of(c->path()));
    }
    {
        auto c = copy();
        // Sample 2 has baseline 0, so one changed last digit makes baseline plus corrected value
        // miss the record by 1e-8; the sum is checked to the 8 printed digits.
        replace_in(c->file("corr.txt"), "-7.8072450e-02", "-7.8072460e-02");
        EXPECT_EQ(c->file("corr.txt") +
                      ": sample 2: baseline 0 plus corrected value -0.07807246 is not the record's -0.07807245; "
                      "the result files are not from this record",
                  error_of(c->path()));
    }
    {
        auto c = copy();
        drop_last_line(c->file("srs.txt"));
        EXPECT_EQ(c->file("srs.txt") +
                      ": 45 frequencies, the grid of the record has 46; the result files are not from this record",
                  error_of(c->path()));
    }
    {
        auto c = copy();
        // The grid's second frequency is 11.22462 Hz; srs.txt prints it as 11.225, and 11.5 is
        // refused.
        replace_in(c->file("srs.txt"), "       11.225 \t", "       11.5 \t");
        EXPECT_EQ(c->file("srs.txt") +
                      ": frequency 2 is 11.5 Hz, the grid's 11.22462 Hz; the result files are not from this record",
                  error_of(c->path()));
    }
}

TEST_F(example_run, unfinished_or_missing_files_are_named) {
    {
        auto c = copy();
        // An empty coef.txt or base.txt means the run stopped early, and the file is named as such
        // instead of failing later on a count.
        write_file(c->file("coef.txt"), "");
        EXPECT_EQ(c->file("coef.txt") + ": empty: the run did not finish", error_of(c->path()));
    }
    {
        auto c = copy();
        write_file(c->file("base.txt"), "");
        EXPECT_EQ(c->file("base.txt") + ": empty: the run did not finish", error_of(c->path()));
    }
    {
        auto c = copy();
        std::filesystem::remove(c->file("shock.txt"));
        // The message carries the system's reason for the failed open.
        EXPECT_EQ(c->file("shock.txt") + ": cannot open the record (No such file or directory)", error_of(c->path()));
    }
    {
        auto c = copy();
        // A letter O in place of a zero makes the value unreadable; the error gives the line
        // number and the raw line.
        replace_in(c->file("corr.txt"), "-7.8072450e-02", "-7.8O72450e-02");
        EXPECT_EQ(c->file("corr.txt") +
                      " line 2: expected 2 numbers (time and corrected value), found \"5.0000000e-05 \t -7.8O72450e-02\"",
                  error_of(c->path()));
    }
    {
        auto c = copy();
        replace_in(c->file("shock.txt"), "5.00000000e-05, -7.807245e-02", "5.00000000e-05, (");
        EXPECT_EQ("line 4 of the input file " + c->file("shock.txt") +
                      " does not hold a time and an amplitude: \"5.00000000e-05, (\"",
                  error_of(c->path()));
    }
}

TEST_F(example_run, empty_spectrum_file_is_a_note) {
    auto c = copy();
    write_file(c->file("srs.txt"), "");
    // An empty srs.txt is not an error: gather_report leaves a note, sets srs_difference to -1,
    // and still computes the corrected spectrum.
    const report_data d = gather_report(request(c->path()));
    EXPECT_EQ(c->file("srs.txt") + " is empty: basetrim stopped before writing the spectrum of the corrected record.",
              d.srs_note);
    EXPECT_EQ(-1, d.srs_difference);
    EXPECT_TRUE(d.after.ok);
}

TEST_F(example_run, spectrum_file_of_another_run_is_a_note) {
    auto c = copy();
    // 1.514 becomes 1.714, a relative gap of 0.2/1.514 ≈ 0.132, which the note prints as starting
    // with "13.".
    replace_in(c->file("srs.txt"), "    1.514 \t", "    1.714 \t");
    const report_data d = gather_report(request(c->path()));
    EXPECT_NEAR(0.2 / 1.514, d.srs_difference, 2e-3);
    EXPECT_EQ(0u, d.srs_note.find(c->file("srs.txt") + " differs from the spectrum of " + c->file("corr.txt") +
                                  " by up to 13.")) << d.srs_note;
}

TEST_F(example_run, reference_band_above_the_grid_leaves_no_spectra) {
    report_request req = request(dir_->path());
    // 50–60 kHz lies far above a grid that ends at 1810 Hz. Planning then gives no plan and a
    // message instead of an exception, and both spectra are marked not ok with that message as the
    // problem.
    req.ans.ref_freq[0] = 50000;
    req.ans.ref_freq[1] = 60000;
    const report_data d = gather_report(req);
    EXPECT_FALSE(d.plan);
    EXPECT_NE("", d.plan_message);
    EXPECT_FALSE(d.before.ok);
    EXPECT_FALSE(d.after.ok);
    EXPECT_EQ(d.plan_message, d.before.problem);
    EXPECT_EQ(0u, d.plan_message.find("the reference coordinates (50000 Hz and 60000 Hz) lie above the grid"))
        << d.plan_message;
}

// Every run of white space, \r included, becomes one space, and the ends are trimmed.
TEST(one_line, joins_white_space) { EXPECT_EQ("a b", one_line("\n a \t\r\n b  \n")); }

}  // namespace

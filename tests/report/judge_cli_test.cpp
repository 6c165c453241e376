// The report's judgement from the command line: the JSON summary, the
// export of a candidate's corrected record, and the options that steer the
// checks, on a whole run of the shipped example.
#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "report_support.h"
#include "support/harness.h"

namespace {

using basetrim_test::file_exists;
using basetrim_test::read_file;
using basetrim_test::split_lines;
using report_test::run_command;

// Its own run of the example in its own folder, made once for the suite and shared by all of its
// tests, the refusal cases included.
class judge_cli : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir_ = new basetrim_test::temp_dir("judge_cli");
        status_ = report_test::run_example(dir_->path());
    }
    static void TearDownTestSuite() {
        delete dir_;
        dir_ = nullptr;
    }
    static report_test::command_result report(std::vector<std::string> args) {
        // No independent searches unless a test asks for them: they take time.
        if (std::find(args.begin(), args.end(), "--ensemble") == args.end()) args.insert(args.end(), {"--ensemble", "0"});
        // The program and answers file go first, and the command runs in the run's folder, so
        // every relative file name resolves there.
        args.insert(args.begin(), {report_test::report_exe(), "--answers", "answers.txt"});
        return run_command(args, dir_->path());
    }
    static basetrim_test::temp_dir* dir_;
    static int status_;
};

basetrim_test::temp_dir* judge_cli::dir_ = nullptr;
int judge_cli::status_ = -1;

// The value after "key": in a JSON text, from position `from` on.
std::string json_value(const std::string& json, const std::string& key, size_t from = 0) {
    // The search matches the quoted key and its colon with no space, so it relies on compact JSON;
    // an absent key gives "".
    const size_t at = json.find("\"" + key + "\":", from);
    if (at == std::string::npos) return "";
    // The +3 skips the key's two quotes and the colon. A string value is returned with its quotes.
    // Any other value runs to the next ',', '}' or ']'; for example `{"samples":8000,` gives 8000.
    size_t start = at + key.size() + 3, end = start;
    if (json[start] == '"') {
        end = json.find('"', start + 1) + 1;
    } else {
        while (end < json.size() && json[end] != ',' && json[end] != '}' && json[end] != ']') ++end;
    }
    return json.substr(start, end - start);
}

TEST_F(judge_cli, summary_names_every_candidate_and_the_recommended_one) {
    ASSERT_EQ(97, status_);
    const auto r = report({"--output", "j.html", "--json", "summary.json", "--unit", "m/s2"});
    ASSERT_EQ(0, r.status) << r.err;
    // Each written file is announced on its own line, in the order --output, then --json.
    EXPECT_EQ("basetrim-report: wrote j.html\nbasetrim-report: wrote summary.json\n", r.out);
    const std::string json = read_file(dir_->file("summary.json"));
    EXPECT_EQ("\"shock.txt\"", json_value(json, "name"));
    EXPECT_EQ("8000", json_value(json, "samples"));
    EXPECT_EQ("\"m/s2\"", json_value(json, "unit"));
    // The velocity unit follows from the acceleration unit: m/s2 gives m/s.
    EXPECT_EQ("\"m/s\"", json_value(json, "velocity_unit"));
    const double event = std::stod(json_value(json, "event_time"));
    EXPECT_GT(event, 0.015);
    EXPECT_LT(event, 0.025);  // the example's shock starts at 0.02 s

    // The candidates: the run first, then the usual fixes, each with its
    // measures and checks; the recommended one is among them.
    const size_t list = json.find("\"candidates\":[");
    ASSERT_NE(std::string::npos, list);
    // The search starts at the candidate list, because the top-level "name" is the record's,
    // shock.txt.
    EXPECT_EQ("\"run\"", json_value(json, "name", list));
    for (const char* fix : {"\"mean\"", "\"detrend\"", "\"highpass_5\"", "\"velocity_poly_1\"", "\"piecewise\""})
        EXPECT_NE(std::string::npos, json.find("{\"name\":" + std::string(fix), list)) << fix;
    const std::string recommended = json_value(json, "recommended");
    ASSERT_FALSE(recommended.empty());
    // recommended comes back with its quotes, so it joins "{\"name\":" to find the matching
    // candidate object directly.
    EXPECT_NE(std::string::npos, json.find("{\"name\":" + recommended, list)) << recommended;
    for (const char* key : {"dmax", "ave_slope", "low_band_dmax", "checks"})
        EXPECT_NE("", json_value(json, key, list)) << key;
    for (const char* check : {"event_velocity", "tail_drift", "low_band_agreement", "low_band_slope",
                              "baseline_size", "baseline_bend", "spectrum_moved"})
        EXPECT_NE(std::string::npos, json.find("{\"name\":\"" + std::string(check) + "\"", list)) << check;
    // Both verdicts must appear somewhere, so the example exercises passing and failing checks
    // alike.
    for (const char* verdict : {"\"verdict\":\"pass\"", "\"verdict\":\"fail\""})
        EXPECT_NE(std::string::npos, json.find(verdict)) << verdict;
    // The checks of the record before correction stand apart.
    EXPECT_NE(std::string::npos, json.find("\"before\":{\"checks\":["));
}

// The run's own candidate is output file 2 again, within its print precision.
TEST_F(judge_cli, export_writes_a_candidate_as_output_file_2) {
    ASSERT_EQ(97, status_);
    const auto r = report({"--output", "e.html", "--export", "run", "run_corr.txt"});
    ASSERT_EQ(0, r.status) << r.err;
    const std::vector<std::string> ours = split_lines(read_file(dir_->file("run_corr.txt")));
    const std::vector<std::string> run = split_lines(read_file(dir_->file("corr.txt")));
    const std::vector<std::string> base = split_lines(read_file(dir_->file("base.txt")));
    ASSERT_EQ(run.size(), ours.size());
    ASSERT_EQ(run.size(), base.size());
    for (size_t i = 0; i < run.size(); ++i) {
        double t0, v0, t1, v1, tb, b;
        ASSERT_EQ(2, std::sscanf(run[i].c_str(), "%lf %lf", &t0, &v0));
        ASSERT_EQ(2, std::sscanf(ours[i].c_str(), "%lf %lf", &t1, &v1)) << ours[i];
        ASSERT_EQ(2, std::sscanf(base[i].c_str(), "%lf %lf", &tb, &b));
        // The first 14 characters are the time column, and they must match as printed, not only as
        // numbers.
        ASSERT_EQ(run[i].substr(0, 14), ours[i].substr(0, 14)) << "the time, as output file 2 prints it";
        // Both come from the record less a baseline printed to 8 digits.
        ASSERT_NEAR(v0, v1, 1e-7 * (std::fabs(v0) + std::fabs(b))) << "sample " << i;
    }
    const auto rec = report({"--output", "e2.html", "--export", "recommended", "rec_corr.txt"});
    ASSERT_EQ(0, rec.status) << rec.err;
    // The recommended candidate, whichever it is, is written with one line per line of corr.txt.
    EXPECT_EQ(run.size(), split_lines(read_file(dir_->file("rec_corr.txt"))).size());
}

// Independent searches join the candidates, with the median of their
// baselines; each is the run's own search under another arbitrary integer.
TEST_F(judge_cli, independent_searches_join_the_candidates) {
    ASSERT_EQ(97, status_);
    // --ensemble 3 must give search_1 to search_3 and their median, and no search_4; search_2 is
    // exported to compare with the run.
    const auto r = report({"--output", "s.html", "--json", "searches.json", "--ensemble", "3", "--export", "search_2",
                           "search_2.txt"});
    ASSERT_EQ(0, r.status) << r.err;
    const std::string json = read_file(dir_->file("searches.json"));
    const size_t list = json.find("\"candidates\":[");
    for (const char* name : {"search_1", "search_2", "search_3", "search_median"})
        EXPECT_NE(std::string::npos, json.find("{\"name\":\"" + std::string(name) + "\"", list)) << name;
    EXPECT_EQ(std::string::npos, json.find("\"search_4\""));
    // Its baseline comes from another integer, so its corrected record must not equal the run's
    // corr.txt.
    EXPECT_NE(read_file(dir_->file("corr.txt")), read_file(dir_->file("search_2.txt")))
        << "another integer, another answer";
}

// A bad option or an unknown candidate: one message, status 1, nothing written.
struct refused_case {
    // The extra arguments, and the text that must follow the "basetrim-report: " prefix on
    // standard error.
    std::vector<std::string> args;
    const char* message;
};

// Prints the arguments, so each refused case is named by its command line.
void PrintTo(const refused_case& c, std::ostream* os) {
    for (const std::string& a : c.args) *os << ' ' << a;
}

// Derives from judge_cli to share its single run and the report() helper, and adds the refusal
// cases as parameters.
class judge_cli_refusals : public judge_cli, public ::testing::WithParamInterface<refused_case> {};

TEST_P(judge_cli_refusals, write_nothing) {
    ASSERT_EQ(97, status_);
    // --output and --json are always given, so the test can prove that neither file was written.
    std::vector<std::string> args = {"--output", "refused.html", "--json", "refused.json"};
    args.insert(args.end(), GetParam().args.begin(), GetParam().args.end());
    const auto r = report(args);
    EXPECT_EQ(1, r.status);
    // The message must start the error output; some expected texts are only prefixes, such as the
    // --event 5 case ending in ": ".
    EXPECT_EQ(0u, r.err.find(std::string("basetrim-report: ") + GetParam().message)) << r.err;
    // A single newline means the refusal is one line.
    EXPECT_EQ(1u, std::count(r.err.begin(), r.err.end(), '\n')) << r.err;
    for (const char* name : {"refused.html", "refused.json", "refused.txt"})
        EXPECT_FALSE(file_exists(dir_->file(name))) << name;
}

INSTANTIATE_TEST_SUITE_P(
    cases, judge_cli_refusals,
    ::testing::Values(
        refused_case{{"--export", "nothing_like_it", "refused.txt"},
                     "no candidate is named \"nothing_like_it\"; the candidates are recommended, run, mean"},
        refused_case{{"--export", "run"}, "--export: At least 2 required but received 1"},
        refused_case{{"--low-band", "50", "20"}, "--low-band needs two frequencies 0 < F1 < F2 in Hz"},
        refused_case{{"--unit", "kg"}, "--unit: kg not in {g,m/s2}"},
        refused_case{{"--expected-dv", "-2"}, "--expected-dv must be a velocity change above 0"},
        refused_case{{"--event", "nan"}, "--event must be a finite time in seconds"},
        refused_case{{"--event", "5"}, "shock.txt: the checks cannot judge this record: "},
        refused_case{{"--ensemble", "1000"}, "--ensemble: Value 1000 not in range 0 to 64"},
        refused_case{{"--export", "run", "answers.txt"},
                     "--export answers.txt is the answers file answers.txt: the report would overwrite it"},
        refused_case{{"--export", "run", "./refused.json"},
                     "--json refused.json and --export ./refused.json are one file; name two files"}));

// The options steer the checks: a given event, band and expected velocity
// change are used as given.
TEST_F(judge_cli, given_event_band_and_velocity_change_are_used) {
    ASSERT_EQ(97, status_);
    // The given event, band and expected velocity change must come back in the summary as given.
    const auto r = report({"--output", "g.html", "--json", "given.json", "--event", "0.018", "--low-band", "10",
                           "100", "--expected-dv", "1.5"});
    ASSERT_EQ(0, r.status) << r.err;
    const std::string json = read_file(dir_->file("given.json"));
    EXPECT_NEAR(0.018, std::stod(json_value(json, "event_time")), 1e-4);
    // The band limits are printed without a decimal part: "10" and "100".
    EXPECT_EQ("10", json_value(json, "f1"));
    EXPECT_EQ("100", json_value(json, "f2"));
    // Giving --expected-dv adds a velocity_change check among the candidate checks.
    EXPECT_NE(std::string::npos, json.find("{\"name\":\"velocity_change\""));
}

}  // namespace

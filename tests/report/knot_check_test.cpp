// The coefficient file checked against the record and the baseline file:
// knots that do not belong to the run are refused with a message that names
// the knot or the sample; the knots of real runs are accepted.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "report/answers_file.h"
#include "report/gather.h"
#include "report_support.h"
#include "support/harness.h"

namespace {

using namespace basetrim::report;
using basetrim_test::read_file;
using basetrim_test::split_lines;
using basetrim_test::write_file;
namespace fs = std::filesystem;

// The answers file of the run in `dir`, with its names in that folder.
report_request request_in(const std::string& dir) {
    // The names in an answers file are taken relative to the run's folder, so each of the five is
    // prefixed with `dir` and the report finds them whatever the working directory is. The answers
    // file itself is read from `dir` as well.
    report_request req;
    read_answers_file(dir + "/answers.txt", req);
    for (std::string* name : {&req.ans.input_name, &req.ans.baseline_name, &req.ans.corrected_name,
                              &req.ans.srs_name, &req.ans.coef_name})
        *name = dir + "/" + *name;
    return req;
}

// This returns the message of a report_error, or "(no error)" when gather_report accepts the run.
// A test then fails with a readable comparison instead of an escaped exception. Any other
// exception type still propagates.
std::string error_of(const report_request& req) {
    try {
        gather_report(req);
    } catch (const report_error& e) {
        return e.what();
    }
    return "(no error)";
}

// Only the first occurrence is replaced: "abb" with "b" to "c" gives "acb". When `from` is absent,
// the result is a marker instead of the text, so the mistake shows up in whatever is written or
// compared next.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
    const size_t at = text.find(from);
    if (at == std::string::npos) return "(not found: " + from + ")";
    return text.replace(at, from.size(), to);
}

// Runs basetrim in `dir` on `record` with the shipped answers, the
// arbitrary integer (where the draws start) set to `seed`.
int run_on(const std::string& dir, const std::string& record, const std::string& seed) {
    write_file(dir + "/shock.txt", record);
    // The shipped answers must contain the lines "300" then "0"; the "0" becomes `seed`. If the
    // pattern is missing, replaced returns its not-found marker, and that marker is what gets
    // written and piped in.
    const std::string answers = replaced(read_file(std::string(BASETRIM_SOURCE_DIR) + "/examples/answers.txt"),
                                         "\n300\n0\n", "\n300\n" + seed + "\n");
    write_file(dir + "/answers.txt", answers);
    // The same answers are saved as answers.txt, for request_in to read later, and piped to the
    // program. Only the exit status is kept.
    return basetrim_test::run_program(dir, answers).status;
}

// The example run, a run on the same record from other draws, and a run on
// the first half of the record.
class report_knots : public ::testing::Test {
protected:
    // The three runs are made once for the whole suite and shared by every case. Their folders
    // live on the heap so they outlast each test, and TearDownTestSuite frees them. The record
    // must hold at least 4002 lines for the half record.
    static void SetUpTestSuite() {
        const std::string record = read_file(std::string(BASETRIM_SOURCE_DIR) + "/examples/shock.txt");
        std::vector<std::string> lines = split_lines(record);
        std::string half;
        for (size_t i = 0; i < 4002; ++i) half += lines[i] + "\n";  // two header lines and 4000 samples
        run_ = new basetrim_test::temp_dir("knots");
        other_draws_ = new basetrim_test::temp_dir("draws");
        other_record_ = new basetrim_test::temp_dir("half");
        // The cases require 97 from each run before they use its files.
        status_[0] = run_on(run_->path(), record, "0");
        status_[1] = run_on(other_draws_->path(), record, "123");
        status_[2] = run_on(other_record_->path(), half, "0");
    }
    static void TearDownTestSuite() {
        // The loop goes over the pointers' addresses so each pointer can be set to null after it
        // is deleted.
        for (basetrim_test::temp_dir** d : {&run_, &other_draws_, &other_record_}) {
            delete *d;
            *d = nullptr;
        }
    }
    static basetrim_test::temp_dir *run_, *other_draws_, *other_record_;
    static int status_[3];
};

basetrim_test::temp_dir* report_knots::run_ = nullptr;
basetrim_test::temp_dir* report_knots::other_draws_ = nullptr;
basetrim_test::temp_dir* report_knots::other_record_ = nullptr;
// Each status starts at -1, so a case that runs without the suite setup fails its check for 97.
int report_knots::status_[3] = {-1, -1, -1};

// Each case is one refused coefficient file. It is either the example run's coef.txt with one text
// replacement, or the whole coef.txt of another run copied over it.
struct knot_case {
    const char* what;
    const char* from;  // replaced in coef.txt; "" for the coefficient file of another run
    const char* to;    // or that run: "draws" or "half"
    const char* message;  // after "DIR/coef.txt: "; {dir} stands for the folder
};

// This gives each parameterized case the readable name in `what`.
void PrintTo(const knot_case& c, std::ostream* os) { *os << c.what; }

class report_knots_refused : public report_knots, public ::testing::WithParamInterface<knot_case> {};

TEST_P(report_knots_refused, message_names_the_knot_or_sample) {
    // All three runs must have succeeded, even for cases that use only the example run.
    for (int s : status_) ASSERT_EQ(97, s);
    const knot_case& c = GetParam();
    // Each case edits its own copy, so the shared example run stays intact for the other cases and
    // for the acceptance test.
    basetrim_test::temp_dir copy("copy");
    for (const auto& e : fs::directory_iterator(run_->path()))
        fs::copy_file(e.path(), copy.file(e.path().filename().string()));
    // An empty `from` selects the whole-file case. There, any `to` other than "draws" picks the
    // run on the half record.
    if (*c.from) {
        write_file(copy.file("coef.txt"), replaced(read_file(copy.file("coef.txt")), c.from, c.to));
    } else {
        const basetrim_test::temp_dir* other = std::string(c.to) == "draws" ? other_draws_ : other_record_;
        fs::copy_file(other->file("coef.txt"), copy.file("coef.txt"), fs::copy_options::overwrite_existing);
    }
    std::string expected = copy.file("coef.txt") + ": " + c.message;
    // The 5 is the length of "{dir}". Only its first occurrence is replaced.
    if (const size_t at = expected.find("{dir}"); at != std::string::npos) expected.replace(at, 5, copy.path());
    EXPECT_EQ(expected, error_of(request_in(copy.path())));
}

INSTANTIATE_TEST_SUITE_P(
    cases, report_knots_refused,
    ::testing::Values(
        knot_case{"time not a number", "0.053513 6.028280", "nan 6.028280",
                  "knot 16 is not a pair of finite numbers: time nan, value 6.02828"},
        knot_case{"value infinite", "0.033924 7.269140", "0.033924 inf",
                  "knot 15 is not a pair of finite numbers: time 0.033924, value inf"},
        knot_case{"knots out of order", "0.053513 6.028280 \n0.087463 4.983980", "0.087463 4.983980 \n0.053513 6.028280",
                  "knot 17 at 0.053513 s comes before knot 16 at 0.087463 s; the knots of a run are in time order"},
        knot_case{"time far beyond the record", "0.399950 2.648040", "1e30 2.648040",
                  "knot 31 at 1e+30 s lies outside 0 to 0.39995 s, where a run places the knots of this record; the "
                  "coefficient file is not from this run"},
        knot_case{"value far beyond the record", "0.087463 4.983980", "0.087463 1e30",
                  "knot 17 has the value 1e+30, outside -222.9329 to 260.1241, the record's amplitudes and 0; the "
                  "coefficient file is not from this run"},
        knot_case{"last knot dropped", "0.399950 2.648040 \n", "",
                  "the knots end at 0.394001 s (knot 30), a run on this record ends them at 0.39995 s; the "
                  "coefficient file is not from this run"},
        knot_case{"value off by 1e-4", "0.053513 6.028280", "0.053513 6.028380",
                  "at sample 1074 (0.05365 s) the knots give the baseline 6.0241655, {dir}/base.txt holds 6.024072; "
                  "the coefficient file is not from this run"},
        knot_case{"time off by 1e-5", "0.053513 6.028280", "0.053523 6.028280",
                  "at sample 727 (0.0363 s) the knots give the baseline 7.1187097, {dir}/base.txt holds 7.1186122; "
                  "the coefficient file is not from this run"},
        knot_case{"knots of a run on the first half of the record", "", "half",
                  "the knots end at 0.19995 s (knot 27), a run on this record ends them at 0.39995 s; the coefficient "
                  "file is not from this run"},
        knot_case{"knots of a run from other draws", "", "draws",
                  "at sample 4 (0.00015 s) the knots give the baseline 0.038983269, {dir}/base.txt holds 0.029198364; "
                  "the coefficient file is not from this run"}));

// Runs whose every file belongs together: the example made now, the frozen
// example, and the shared whole runs of other records.
TEST_F(report_knots, knots_of_real_runs_are_accepted) {
    // The loop below also uses the other two runs.
    ASSERT_EQ(97, status_[0]);
    // When record_from is set, the run's folder lacks its record, and the record is copied in
    // under the name the answers give.
    struct real_run {
        std::string folder, record_from;  // the run's files; where its record is, "" when it is there
    };
    // An empty shared_dir means the shared runs are absent. Only the four runs listed first are
    // then checked.
    const std::string src = BASETRIM_SOURCE_DIR, shared = basetrim_test::shared_dir();
    std::vector<real_run> runs = {{run_->path(), ""},
                                  {other_draws_->path(), ""},
                                  {other_record_->path(), ""},
                                  {src + "/tests/data/whole/example", src + "/examples/shock.txt"}};
    if (!shared.empty()) {
        runs.push_back({shared + "/golden/synthetic_progress", ""});
        runs.push_back({shared + "/golden/drop_020", shared + "/data/drop_020.lvm"});
    }
    for (const real_run& r : runs) {
        basetrim_test::temp_dir copy("real");
        for (const auto& e : fs::directory_iterator(r.folder))
            fs::copy_file(e.path(), copy.file(e.path().filename().string()));
        report_request req = request_in(copy.path());
        // input_name already points into the copy, because request_in prefixed it.
        if (!r.record_from.empty()) fs::copy_file(r.record_from, req.ans.input_name);
        const std::string coef = read_file(req.ans.coef_name);
        try {
            const report_data d = gather_report(req);
            // One knot is expected per line of coef.txt.
            EXPECT_EQ(split_lines(coef).size(), d.knot_t.size()) << r.folder;
        } catch (const report_error& e) {
            ADD_FAILURE() << r.folder << ": " << e.what();
        }
    }
    // The skip comes after the loop, so failures of the runs made here still count.
    if (shared.empty()) GTEST_SKIP() << "the shared whole runs are absent; the runs made here were accepted";
}

}  // namespace

// The files of a run in whole runs: a name that is the record, another
// output or the trial file is refused before anything is written, result
// files replace the earlier ones only when complete, and a folder serves one
// run at a time.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "run/whole_run.h"

namespace {

using namespace whole_run;
namespace fs = std::filesystem;

// A name that leads to a file named before: the run stops right after that
// answer, with both names in the message, and every file stays as it was.
struct clash_case {
    const char* what;
    std::function<void(const run_dir&)> prepare;  // links, folders and files made before the run
    std::vector<std::pair<int, std::string>> answers;  // answers replaced
    int stops_after;  // the answer whose prompt is the last before the stop
    std::string message;
};

void PrintTo(const clash_case& c, std::ostream* os) { *os << c.what; }

void nothing(const run_dir&) {}

class name_clashes : public ::testing::TestWithParam<clash_case> {};

TEST_P(name_clashes, stop_before_the_file_is_opened) {
    const clash_case& c = GetParam();
    run_dir d("clash");
    const std::string record = read_file(d.file("in.txt"));
    c.prepare(d);
    // By the coefficient prompt the dialogue has made and emptied the trial file.
    const bool trial_file_opened = c.stops_after == a_coef;
    std::set<std::string> before = names_in(d.file("."));
    std::vector<std::pair<std::string, std::string>> contents;
    for (const std::string& name : before)
        if (fs::is_regular_file(d.file(name))) contents.emplace_back(name, read_file(d.file(name)));
    if (trial_file_opened) before.insert("temp_file.out");

    std::vector<std::string> tokens = default_tokens();
    for (const auto& [index, token] : c.answers) tokens[index] = token;
    run_result r = d.run(tokens);

    EXPECT_EQ(1, r.status) << c.what;
    EXPECT_EQ("", r.err);
    EXPECT_EQ("\n Stop: " + c.message + " \n", final_stop(r.out)) << c.what << ":\n" << r.out;
    EXPECT_TRUE(ends_with(before_stop(r.out), shown_prompt(c.stops_after))) << c.what << ":\n" << r.out;
    EXPECT_EQ(record, read_file(d.file(c.answers[0].first == a_input ? c.answers[0].second : "in.txt")))
        << c.what << ": the record is intact";
    for (const auto& [name, text] : contents) EXPECT_EQ(text, read_file(d.file(name))) << c.what << ": " << name;
    EXPECT_EQ(before, names_in(d.file("."))) << c.what << ": no file made or removed";
}

void link_to(const run_dir& d, const char* target, const char* link) {
    ASSERT_EQ(0, symlink(target, d.file(link).c_str())) << link;
}

const std::string own_file = "every output needs a file of its own";
const std::string record_destroyed = "writing it would destroy the record";
const std::string trial_rewritten = "which every run rewrites; choose another name";

INSTANTIATE_TEST_SUITE_P(
    files, name_clashes,
    ::testing::Values(
        clash_case{"output file 1 with the input's name", nothing, {{a_base, "in.txt"}}, a_base,
                   "output file 1 in.txt is the input file in.txt; " + record_destroyed},
        clash_case{"output file 2 as ./ and the input's name", nothing, {{a_corr, "./in.txt"}}, a_corr,
                   "output file 2 ./in.txt is the input file in.txt; " + record_destroyed},
        clash_case{"output file 3 a symbolic link to the input", [](const run_dir& d) { link_to(d, "in.txt", "rec.lnk"); },
                   {{a_srs, "rec.lnk"}}, a_srs, "SRS output file 3 rec.lnk is the input file in.txt; " + record_destroyed},
        clash_case{"coefficient file a hard link to the input",
                   [](const run_dir& d) { ASSERT_EQ(0, link(d.file("in.txt").c_str(), d.file("hard.txt").c_str())); },
                   {{a_coef, "hard.txt"}}, a_coef,
                   "the coefficient file hard.txt is the input file in.txt; " + record_destroyed},
        clash_case{"the record named temp_file.out",
                   [](const run_dir& d) { fs::rename(d.file("in.txt"), d.file("temp_file.out")); },
                   {{a_input, "temp_file.out"}}, a_input,
                   "the input file temp_file.out is the trial file temp_file.out, " + trial_rewritten},
        clash_case{"two outputs with one name", nothing, {{a_corr, "base.txt"}}, a_corr,
                   "output file 2 base.txt is output file 1 base.txt; " + own_file},
        clash_case{"two outputs with one new file through a folder and back",
                   [](const run_dir& d) { fs::create_directory(d.file("sub")); }, {{a_srs, "sub/../corr.txt"}}, a_srs,
                   "SRS output file 3 sub/../corr.txt is output file 2 corr.txt; " + own_file},
        clash_case{"coefficient file a link to an earlier SRS file",
                   [](const run_dir& d) {
                       write_file(d.file("srs.txt"), "earlier spectrum\n");
                       link_to(d, "srs.txt", "s.lnk");
                   },
                   {{a_coef, "s.lnk"}}, a_coef, "the coefficient file s.lnk is SRS output file 3 srs.txt; " + own_file},
        clash_case{"coefficient file a dangling link to output file 1's name",
                   [](const run_dir& d) { link_to(d, "base.txt", "b.lnk"); }, {{a_coef, "b.lnk"}}, a_coef,
                   "the coefficient file b.lnk is output file 1 base.txt; " + own_file},
        clash_case{"output file 1 named temp_file.out", nothing, {{a_base, "temp_file.out"}}, a_base,
                   "output file 1 temp_file.out is the trial file temp_file.out, " + trial_rewritten},
        clash_case{"coefficient file ./temp_file.out, made by the dialogue", nothing, {{a_coef, "./temp_file.out"}},
                   a_coef, "the coefficient file ./temp_file.out is the trial file temp_file.out, " + trial_rewritten}));

// The answers of a complete run, in a folder of its own, for the bytes to expect.
std::vector<std::string> results_of_a_fresh_run() {
    run_dir fresh("fresh");
    run_result r = fresh.run(default_tokens());
    EXPECT_EQ(97, r.status);
    std::vector<std::string> texts;
    for (const char* name : {"base.txt", "corr.txt", "srs.txt", "coef.txt"}) texts.push_back(read_file(fresh.file(name)));
    return texts;
}

mode_t mode_of(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(0, stat(path.c_str(), &st)) << path;
    return st.st_mode & 07777;
}

// A complete run replaces the earlier results as if it had written them in
// place: the permissions of a file replaced stay, a new file has those
// fopen gives it, a link stays a link and its target gets the results.
TEST(result_files, complete_run_replaces_the_earlier_ones_in_place) {
    const std::vector<std::string> expected = results_of_a_fresh_run();
    run_dir d("replaced");
    write_file(d.file("base.txt"), "earlier baseline\n");
    ASSERT_EQ(0, chmod(d.file("base.txt").c_str(), 0640));
    fs::create_directory(d.file("kept"));
    write_file(d.file("kept/corr.txt"), "earlier corrected record\n");
    ASSERT_EQ(0, chmod(d.file("kept/corr.txt").c_str(), 0604));
    ASSERT_EQ(0, symlink("kept/corr.txt", d.file("corr.txt").c_str()));
    write_file(d.file("coef.txt"), "earlier knots\n");

    run_result r = d.run(default_tokens());
    ASSERT_EQ(97, r.status) << final_stop(r.out);
    EXPECT_EQ("", r.err);
    EXPECT_EQ(expected[0], read_file(d.file("base.txt")));
    EXPECT_EQ(expected[1], read_file(d.file("kept/corr.txt")));
    EXPECT_EQ(expected[2], read_file(d.file("srs.txt")));
    EXPECT_EQ(expected[3], read_file(d.file("coef.txt")));
    EXPECT_TRUE(fs::is_symlink(d.file("corr.txt"))) << "the link stays a link";
    EXPECT_EQ(0640u, mode_of(d.file("base.txt")));
    EXPECT_EQ(0604u, mode_of(d.file("kept/corr.txt")));
    const mode_t mask = umask(0);
    umask(mask);
    EXPECT_EQ(0666u & ~mask, mode_of(d.file("srs.txt"))) << "a new file";
    EXPECT_EQ((std::set<std::string>{"in.txt", "base.txt", "corr.txt", "srs.txt", "coef.txt", "temp_file.out", "kept"}),
              names_in(d.file(".")));
    EXPECT_EQ(std::set<std::string>{"corr.txt"}, names_in(d.file("kept")));
}

// Outputs that are not regular files are written directly, as before; a
// device may take more than one output.
TEST(result_files, dev_null_takes_outputs) {
    const std::vector<std::string> expected = results_of_a_fresh_run();
    run_dir d("dev_null");
    std::vector<std::string> tokens = default_tokens();
    tokens[a_base] = "/dev/null";
    tokens[a_corr] = "/dev/null";
    tokens[a_coef] = "/dev/null";
    run_result r = d.run(tokens);
    ASSERT_EQ(97, r.status) << final_stop(r.out);
    EXPECT_EQ("", r.err);
    EXPECT_NE(std::string::npos, r.out.find(" File: /dev/null opened. \n File: /dev/null opened. \n"));
    EXPECT_EQ(expected[2], read_file(d.file("srs.txt")));
    struct stat st {};
    ASSERT_EQ(0, stat("/dev/null", &st));
    EXPECT_TRUE(S_ISCHR(st.st_mode)) << "/dev/null is still the device";
    EXPECT_EQ((std::set<std::string>{"in.txt", "srs.txt", "temp_file.out"}), names_in(d.file(".")));
}

// A second run in a folder whose trial file another run holds stops when it
// comes to the trial file, and leaves that file and the results alone.
TEST(one_run_per_folder, second_run_is_refused_while_the_first_holds_the_trial_file) {
    run_dir d("busy");
    write_file(d.file("temp_file.out"), "case \n0 \t 1 \t 1 \t 20 \n");
    write_file(d.file("base.txt"), "the first run's baseline\n");
    const int held = open(d.file("temp_file.out").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_LE(0, held);
    ASSERT_EQ(0, flock(held, LOCK_EX));

    run_result r = d.run(default_tokens());
    EXPECT_EQ(1, r.status);
    EXPECT_EQ("", r.err);
    const std::string folder = fs::canonical(d.file(".")).string();
    EXPECT_EQ("\n Stop: another run is using the folder " + folder +
                  " (its trial file temp_file.out is locked); give each run a folder of its own \n",
              final_stop(r.out))
        << r.out;
    EXPECT_TRUE(ends_with(before_stop(r.out), " File: in.txt opened. \n File: base.txt opened. \n File: corr.txt opened. \n"));
    EXPECT_EQ("case \n0 \t 1 \t 1 \t 20 \n", read_file(d.file("temp_file.out")));
    EXPECT_EQ("the first run's baseline\n", read_file(d.file("base.txt")));
    EXPECT_EQ((std::set<std::string>{"in.txt", "base.txt", "temp_file.out"}), names_in(d.file(".")));

    close(held);
    run_result again = d.run(default_tokens());
    EXPECT_EQ(97, again.status) << "free once the first run is over: " << final_stop(again.out);
}

// A run ended by a signal in the middle of the dialogue, after the result
// files were opened: the earlier results stay. A signal that can be caught
// removes the new files; SIGKILL leaves them, hidden beside the results.
struct signal_case {
    const char* what;
    int sig;
    bool leaves_new_files;
};

void PrintTo(const signal_case& c, std::ostream* os) { *os << c.what; }

class ended_by_signal : public ::testing::TestWithParam<signal_case> {};

TEST_P(ended_by_signal, keeps_the_earlier_results) {
    const signal_case& c = GetParam();
    run_dir d("signal");
    const char* results[] = {"base.txt", "corr.txt", "srs.txt", "coef.txt"};
    for (const char* name : results) write_file(d.file(name), std::string("earlier ") + name + "\n");
    const std::string out_path = d.file("transcript.txt");

    const std::string folder = d.file(".");
    int to_program[2];
    ASSERT_EQ(0, pipe(to_program));
    const pid_t pid = fork();
    ASSERT_LE(0, pid);
    if (pid == 0) {
        // Signals the test runner ignores are the default again for the program.
        for (int sig : {SIGINT, SIGTERM, SIGHUP}) signal(sig, SIG_DFL);
        const int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (chdir(folder.c_str()) != 0 || out < 0) _exit(127);
        dup2(to_program[0], 0);
        dup2(out, 1);
        close(to_program[0]);
        close(to_program[1]);
        execl(BASETRIM_EXE, BASETRIM_EXE, static_cast<char*>(nullptr));
        _exit(127);
    }
    close(to_program[0]);
    // The answers up to the weights: the program then waits for the number of trials.
    const std::string answers = "in.txt\nbase.txt\ncorr.txt\nsrs.txt\ncoef.txt\n1\n1\n";
    ASSERT_EQ(static_cast<ssize_t>(answers.size()), write(to_program[1], answers.data(), answers.size()));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (read_file(out_path).find(shown_prompt(a_ntrials)) == std::string::npos &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const std::set<std::string> while_running = names_in(d.file("."));
    kill(pid, c.sig);
    int wstatus = 0;
    while (waitpid(pid, &wstatus, 0) < 0) {
    }
    close(to_program[1]);

    EXPECT_TRUE(WIFSIGNALED(wstatus) && WTERMSIG(wstatus) == c.sig) << c.what << ": status " << wstatus;
    EXPECT_EQ(4u, std::count_if(while_running.begin(), while_running.end(),
                                [](const std::string& n) { return n[0] == '.'; }))
        << c.what << ": a new file for each result while the run goes on";
    for (const char* name : results)
        EXPECT_EQ(std::string("earlier ") + name + "\n", read_file(d.file(name))) << c.what << ": " << name;
    std::set<std::string> left = names_in(d.file("."));
    std::set<std::string> expected = {"in.txt", "base.txt", "corr.txt", "srs.txt", "coef.txt", "temp_file.out",
                                      "transcript.txt"};
    if (c.leaves_new_files) {
        for (const std::string& n : while_running)
            if (n[0] == '.') expected.insert(n);
    }
    EXPECT_EQ(expected, left) << c.what;
}

INSTANTIATE_TEST_SUITE_P(signals, ended_by_signal,
                         ::testing::Values(signal_case{"SIGINT", SIGINT, false}, signal_case{"SIGTERM", SIGTERM, false},
                                           signal_case{"SIGHUP", SIGHUP, false},
                                           signal_case{"SIGKILL", SIGKILL, true}),
                         [](const ::testing::TestParamInfo<signal_case>& info) { return std::string(info.param.what); });

}  // namespace

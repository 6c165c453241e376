// basetrim-batch end to end, on three small CSV records of two channels:
// the folders, the index and the summary; a channel that fails among ones
// that succeed; a rerun after an interruption; the plan run by GNU
// parallel; and the options and templates refused before anything is
// written.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "batch_fixture.h"

namespace {

namespace fs = std::filesystem;
using basetrim_test::file_exists;
using basetrim_test::read_file;
using basetrim_test::split_lines;
using basetrim_test::temp_dir;
using basetrim_test::write_file;
using namespace batch_test;

// Record-major order, which the summary rows follow: row k is record k/2, channel ax for even k
// and ay for odd k.
const char* const channel_folders[] = {"rec0/ax", "rec0/ay", "rec1/ax", "rec1/ay", "rec2/ax", "rec2/ay"};

// Hidden entries of the record folders other than the lock files.
std::vector<std::string> leftovers(const std::string& out) {
    // Only entries inside each record folder are looked at; a hidden name counts when it is longer
    // than five characters and does not end in .lock, so a half-built folder such as
    // .ay.tmp-AbC123 is found.
    std::vector<std::string> found;
    for (const auto& rec : fs::directory_iterator(out)) {
        if (!rec.is_directory()) continue;
        for (const auto& e : fs::directory_iterator(rec.path())) {
            const std::string name = e.path().filename().string();
            if (name[0] == '.' && name.size() > 5 && name.substr(name.size() - 5) != ".lock") found.push_back(name);
        }
    }
    return found;
}

// An unchanged modification time shows that a later run did not rebuild a folder.
fs::file_time_type mtime(const std::string& path) { return fs::last_write_time(path); }

TEST(batch_run, every_channel_gets_a_complete_folder_a_row_and_a_link) {
    temp_dir d("batch");
    write_fixture(d.path());
    // -j 2 lets two channels run at once.
    const auto r = run_batch(d.path(), {"--answers", "answers.template", "--out", "out", "-j", "2", "--ensemble", "0",
                                        "recs"});
    ASSERT_EQ(0, r.status) << r.out << r.err;
    // run_command captures standard error, so the batch does not see a terminal there.
    EXPECT_EQ("", r.err) << "no progress line when standard error is not a terminal";
    for (const char* f : channel_folders) {
        const std::string dir = d.file("out/") + f;
        for (const char* name : {"record.txt", "answers.txt", "transcript.txt", "base.txt", "corr.txt", "srs.txt",
                                 "coef.txt", "report.html", "summary.json", "status.json"})
            EXPECT_TRUE(file_exists(dir + "/" + name)) << dir << "/" << name;
        // The template's first answer, @RECORD@, becomes record.txt, the record in the channel's
        // folder, and the second answer follows unchanged.
        EXPECT_EQ(0u, read_file(dir + "/answers.txt").find("record.txt\nbase.txt\n")) << dir;
        EXPECT_NE(std::string::npos, read_file(dir + "/status.json").find("\"status\":\"ok\"")) << dir;
    }
    EXPECT_TRUE(leftovers(d.file("out")).empty());

    // One row per channel, in the order of channel_folders.
    const auto rows = csv_rows(d.file("out/summary.csv"));
    ASSERT_EQ(6u, rows.size());
    for (size_t k = 0; k < rows.size(); ++k) {
        const auto& row = rows[k];
        EXPECT_EQ("rec" + std::to_string(k / 2) + ".csv", row.at("record"));
        EXPECT_EQ(k % 2 ? "ay" : "ax", row.at("channel"));
        EXPECT_EQ("g", row.at("unit"));
        EXPECT_EQ("ok", row.at("status"));
        // Records in g give velocities in m/s.
        EXPECT_EQ("m/s", row.at("velocity_unit")) << "the channel's unit reaches the report";
        EXPECT_EQ(std::string(channel_folders[k]) + "/report.html", row.at("report"));
        EXPECT_FALSE(row.at("recommended").empty());
        for (const char* number : {"run_dmax", "run_ave_slope", "run_velocity_at_event", "run_velocity_at_end",
                                   "recommended_velocity_at_end", "before_fails", "run_warns"})
            EXPECT_FALSE(row.at(number).empty()) << number;
    }
    const std::string html = read_file(d.file("out/index.html"));
    for (const char* f : channel_folders)
        EXPECT_NE(std::string::npos, html.find("<a href=\"" + std::string(f) + "/report.html\">")) << f;
    // No http anywhere, so the index refers to no page outside the folder.
    EXPECT_EQ(std::string::npos, html.find("http")) << "the page loads nothing from the network";
}

TEST(batch_run, on_a_terminal_a_progress_line_counts_the_channels_and_is_erased_at_the_end) {
    // script(1) is needed to give the batch a terminal.
    if (access("/usr/bin/script", X_OK) != 0) GTEST_SKIP() << "script(1) is not installed";
    temp_dir d("batch");
    // rec1/ay is all zero and fails.
    write_fixture(d.path(), true);
    setenv("BASETRIM", BASETRIM_EXE, 1);
    setenv("BASETRIM_REPORT", BASETRIM_REPORT_EXE, 1);
    // script gives the batch a terminal; its log holds what was shown.
    const auto r = report_test::run_command(
        {"/usr/bin/script", "-qec",
         batch_exe() + " --answers answers.template --out out --ensemble 0 -j 1 recs", d.file("tty.log")},
        d.path());
    const std::string shown = read_file(d.file("tty.log"));
    // With -j 1 the channels go in order, so when the fourth, rec1/ay, is done one has failed;
    // \r\033[K returns to the start of the line and clears it before each update.
    EXPECT_NE(std::string::npos, shown.find("\r\033[Kbasetrim-batch: 4 of 6 channels done, 1 failed, about ")) << shown;
    EXPECT_NE(std::string::npos, shown.find("basetrim-batch: 6 of 6 channels done, 1 failed\r\033[K")) << shown;
    // The final summary line; no progress text may come after it.
    const size_t last = shown.rfind("basetrim-batch: 5 of 6 channels succeeded");
    ASSERT_NE(std::string::npos, last) << shown;
    EXPECT_EQ(std::string::npos, shown.find("channels done", last)) << "the progress line is erased before the end";
    (void)r;
}

TEST(batch_run, a_failing_channel_is_reported_in_its_row_and_the_others_succeed) {
    temp_dir d("batch");
    write_fixture(d.path(), true);
    const auto r = run_batch(d.path(), {"--answers", "answers.template", "--out", "out", "--ensemble", "0", "recs"});
    // One failed channel makes the whole batch exit with 1.
    EXPECT_EQ(1, r.status) << r.out << r.err;
    // basetrim stops on the all-zero channel because the rms of its residual is out of range, and
    // the batch passes its message on in the channel's line.
    EXPECT_NE(std::string::npos, r.out.find("rec1/ay: failed: basetrim: the rms of the residual")) << r.out;
    const auto rows = csv_rows(d.file("out/summary.csv"));
    ASSERT_EQ(6u, rows.size());
    for (const auto& row : rows) {
        const bool bad = row.at("record") == "rec1.csv" && row.at("channel") == "ay";
        EXPECT_EQ(bad ? "failed" : "ok", row.at("status")) << row.at("record") << " " << row.at("channel");
        if (bad) {
            EXPECT_EQ(0u, row.at("message").find("basetrim: the rms of the residual")) << row.at("message");
            // A failed row leaves its report link and its numbers empty.
            EXPECT_EQ("", row.at("report"));
            EXPECT_EQ("", row.at("run_dmax"));
        }
    }
    // The failed folder is complete: its status, the transcript, no report.
    EXPECT_NE(std::string::npos, read_file(d.file("out/rec1/ay/status.json")).find("\"status\":\"failed\""));
    EXPECT_TRUE(file_exists(d.file("out/rec1/ay/transcript.txt")));
    EXPECT_FALSE(file_exists(d.file("out/rec1/ay/report.html")));
    // A failed channel gets its own row class in the index.
    EXPECT_NE(std::string::npos, read_file(d.file("out/index.html")).find("<tr class=\"failed\">"));
}

TEST(batch_run, a_channel_the_reader_refuses_and_an_unknown_channel_fail_in_their_rows) {
    temp_dir d("batch");
    write_fixture(d.path());
    // The x in a number field makes the reader refuse rec1.csv.
    write_file(d.file("recs/rec1.csv"), "time,ax [g],ay [g]\n0,1,2\n0.001,x,3\n");
    const auto r = run_batch(d.path(), {"--answers", "answers.template", "--out", "out", "--ensemble", "0",
                                        "--channel", "ax", "--channel", "az", "recs/rec0.csv", "recs/rec1.csv"});
    EXPECT_EQ(1, r.status) << r.out << r.err;
    const auto rows = csv_rows(d.file("out/summary.csv"));
    ASSERT_EQ(4u, rows.size());
    EXPECT_EQ("ok", rows[0].at("status"));
    EXPECT_EQ("az", rows[1].at("channel"));
    EXPECT_NE(std::string::npos, rows[1].at("message").find("no channel is named or numbered \"az\"")) << rows[1].at("message");
    // Both channels of the refused record fail, and their messages name the file.
    for (size_t k : {2, 3}) {
        EXPECT_EQ("failed", rows[k].at("status"));
        EXPECT_NE(std::string::npos, rows[k].at("message").find("rec1.csv")) << rows[k].at("message");
    }
}

TEST(batch_resume, a_rerun_keeps_finished_channels_retries_failed_ones_and_removes_stale_folders) {
    temp_dir d("batch");
    write_fixture(d.path(), true);
    const std::vector<std::string> args = {"--answers", "answers.template", "--out", "out", "--ensemble", "0", "recs"};
    // The first run fails on rec1/ay.
    ASSERT_EQ(1, run_batch(d.path(), args).status);

    // As a killed batch leaves them: a hidden half-built folder of a
    // channel, and a finished channel gone.
    fs::create_directories(d.file("out/rec2/.ay.tmp-AbC123"));
    write_file(d.file("out/rec2/.ay.tmp-AbC123/record.txt"), "half");
    fs::remove_all(d.file("out/rec0/ax"));
    // This time later shows whether rec2/ay was left as it was.
    const auto kept = mtime(d.file("out/rec2/ay/status.json"));
    // Rewrites every record; rec0 and rec2 come out as before, since record_csv depends only on k.
    write_fixture(d.path(), false);  // the failing channel mended
    // A pause, so that a rewritten status.json would show a later time.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));

    const auto r = run_batch(d.path(), args);
    ASSERT_EQ(0, r.status) << r.out << r.err;
    EXPECT_EQ(kept, mtime(d.file("out/rec2/ay/status.json"))) << "a finished channel is not run again";
    EXPECT_NE(std::string::npos, r.out.find("rec2/ay: kept")) << r.out;
    EXPECT_NE(std::string::npos, r.out.find("rec1/ay: ok")) << r.out;
    EXPECT_NE(std::string::npos, r.out.find("rec0/ax: ok")) << r.out;
    // The message reads leftovers[0] only when the expectation fails, that is, when the list is
    // not empty; the stale hidden folder must be gone.
    EXPECT_TRUE(leftovers(d.file("out")).empty()) << leftovers(d.file("out"))[0];
    for (const auto& row : csv_rows(d.file("out/summary.csv"))) EXPECT_EQ("ok", row.at("status"));
}

// SIGINT to the batch alone (kill), or to its whole process group as a
// terminal's Ctrl-C sends it, basetrim and basetrim-report included.
TEST(batch_resume, sigint_midway_leaves_only_complete_folders_and_a_rerun_does_the_rest) {
    for (const bool whole_group : {false, true}) {
        SCOPED_TRACE(whole_group ? "SIGINT to the process group" : "SIGINT to the batch");
        temp_dir d("batch");
        write_fixture(d.path(), false, 3000);  // long enough runs to stop one midway
        setenv("BASETRIM", BASETRIM_EXE, 1);
        setenv("BASETRIM_REPORT", BASETRIM_REPORT_EXE, 1);
        const std::vector<std::string> args = {batch_exe(), "--answers", "answers.template", "--out", "out", "-j",
                                               "1", "--ensemble", "0", "recs"};
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            // The child leads a process group of its own, so kill(-pid) reaches the batch and
            // everything it starts, but not this test.
            setpgid(0, 0);
            // Relative paths of the batch, and err.txt below, resolve in the fixture folder.
            if (chdir(d.path().c_str()) != 0) _exit(127);
            std::vector<char*> argv;
            for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            if (!freopen("/dev/null", "w", stdout) || !freopen("err.txt", "w", stderr)) _exit(127);
            execv(argv[0], argv.data());
            // _exit, not exit, so the forked copy of the test process runs no exit handlers when
            // execv fails.
            _exit(127);
        }
        // Set in the parent too, so the group exists before kill whichever process runs first.
        setpgid(pid, pid);
        // Interrupt once the first channel is done and the second is going.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        // Waits at most 120 s for the first channel to finish.
        while (!file_exists(d.file("out/rec0/ax/status.json")) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        // Gives the second channel time to start.
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        kill(whole_group ? -pid : pid, SIGINT);
        int wstatus = 0;
        waitpid(pid, &wstatus, 0);
        // The batch must exit with status 1, not die of the signal, and write a single line.
        ASSERT_TRUE(WIFEXITED(wstatus));
        EXPECT_EQ(1, WEXITSTATUS(wstatus));
        const std::string err = read_file(d.file("err.txt"));
        EXPECT_EQ(1u, split_lines(err).size()) << err;
        EXPECT_EQ(0u, err.find("basetrim-batch: interrupted by SIGINT: the runs going were stopped")) << err;
        EXPECT_TRUE(leftovers(d.file("out")).empty()) << leftovers(d.file("out"))[0];
        // An interrupted batch writes no index.
        EXPECT_FALSE(file_exists(d.file("out/index.html")));
        std::vector<std::string> done;
        for (const char* f : channel_folders) {
            const std::string dir = d.file("out/") + f;
            if (!fs::exists(dir)) continue;
            // Any channel folder that exists must be complete and ok.
            EXPECT_TRUE(file_exists(dir + "/report.html")) << dir << " is there but not complete";
            EXPECT_NE(std::string::npos, read_file(dir + "/status.json").find("\"status\":\"ok\"")) << dir;
            done.push_back(f);
        }
        ASSERT_FALSE(done.empty());
        // Some channels, but not all, finished before the interrupt.
        ASSERT_LT(done.size(), 6u) << "the batch was not interrupted midway";
        std::vector<fs::file_time_type> times;
        for (const std::string& f : done) times.push_back(mtime(d.file("out/" + f + "/status.json")));

        // run_batch puts the program first itself, so the arguments go without their first entry.
        const auto r = run_batch(d.path(), std::vector<std::string>(args.begin() + 1, args.end()));
        ASSERT_EQ(0, r.status) << r.out << r.err;
        // The channels that finished are not run again.
        for (size_t k = 0; k < done.size(); ++k)
            EXPECT_EQ(times[k], mtime(d.file("out/" + done[k] + "/status.json"))) << done[k];
        EXPECT_EQ(6u, csv_rows(d.file("out/summary.csv")).size());
    }
}

TEST(batch_plan, the_plan_run_by_gnu_parallel_then_the_index_gives_the_rows_of_a_plain_run) {
    if (access("/usr/bin/parallel", X_OK) != 0) GTEST_SKIP() << "GNU parallel is not installed";
    temp_dir d("batch");
    write_fixture(d.path(), true);
    // The reference run fails on rec1/ay and exits with 1.
    const auto plain = run_batch(d.path(), {"--answers", "answers.template", "--out", "plain", "--ensemble", "0",
                                            "recs"});
    ASSERT_EQ(1, plain.status) << plain.err;

    const auto p = run_batch(d.path(), {"--plan", "plan.txt", "--answers", "answers.template", "--out", "planned",
                                        "--ensemble", "0", "recs"});
    ASSERT_EQ(0, p.status) << p.err;
    // --plan only writes the commands.
    EXPECT_FALSE(fs::exists(d.file("planned"))) << "a plan runs nothing";
    const auto lines = split_lines(read_file(d.file("plan.txt")));
    ASSERT_EQ(6u, lines.size());
    // Each line runs one channel as a batch of its own, with -j 1, --no-index and absolute paths.
    EXPECT_EQ(batch_exe() + " --no-index -j 1 --answers " + d.file("answers.template") + " --out " + d.file("planned") +
                  " --ensemble 0 --channel ax " + d.file("recs/rec0.csv"),
              lines[0]);
    // The plan run prints the --index command that finishes the work.
    EXPECT_NE(std::string::npos, p.out.find(batch_exe() + " --index " + d.file("planned"))) << p.out;

    // Run from another folder: the lines hold absolute paths.
    const auto par = report_test::run_command({"/bin/sh", "-c", "parallel -j2 < " + d.file("plan.txt")}, "/", 300);
    // GNU parallel exits with the number of failed jobs, here 1.
    EXPECT_EQ(1, par.status) << "parallel counts the one failing line\n" << par.out << par.err;
    // Every line has --no-index, so no index exists until --index is run.
    EXPECT_FALSE(file_exists(d.file("planned/index.html")));
    const auto idx = run_batch(d.path(), {"--index", "planned"});
    EXPECT_EQ(1, idx.status);
    EXPECT_NE(std::string::npos, idx.err.find("1 of 6 channels failed")) << idx.err;
    // The summary matches a plain run byte for byte.
    EXPECT_EQ(read_file(d.file("plain/summary.csv")), read_file(d.file("planned/summary.csv")));
}

// Options and templates that cannot work: one message, status 1, nothing
// written.
struct refusal {
    std::vector<std::string> args;
    std::string template_text;  // written as t.txt
    std::string message;        // part of the one line on standard error
};

TEST(batch_refuses, bad_options_and_templates_with_one_message_and_nothing_written) {
    const std::string good = answers_template();
    // same/rec0.tsv would land in the folder rec0 beside recs/rec0.csv, and empty is a folder with
    // no records; the ../base.txt and report.html cases put a changed second answer before the
    // rest of the good template.
    const refusal cases[] = {
        {{"recs"}, good, "--answers TEMPLATE is required"},
        {{"--answers", "t.txt"}, good, "name at least one RECORD"},
        {{"--answers", "t.txt", "--out", "out", "recs"}, "shock.txt\nbase.txt\n", "has no @RECORD@"},
        {{"--answers", "t.txt", "--out", "out", "recs"}, good + "@RECORD@\n", "has 2 @RECORD@"},
        {{"--answers", "t.txt", "--out", "out", "recs"}, "x" + good, "the input-file answer (the first) is \"x@RECORD@\""},
        {{"--answers", "t.txt", "--out", "out", "recs"}, "@RECORD@\nbase.txt\n", "the answers end after 2"},
        {{"--answers", "t.txt", "--out", "out", "recs"}, "@RECORD@\n../base.txt" + good.substr(good.find("\ncorr")),
         "output file 1 is \"../base.txt\"; in a template the result files are plain names"},
        {{"--answers", "t.txt", "--out", "out", "recs"}, "@RECORD@\nreport.html" + good.substr(good.find("\ncorr")),
         "a name the batch uses itself"},
        {{"--answers", "missing.txt", "--out", "out", "recs"}, good, "missing.txt: cannot read the answers template"},
        {{"--answers", "t.txt", "--out", "out", "--unit", "kg", "recs"}, good, "--unit"},
        {{"--answers", "t.txt", "--out", "out", "-j", "0", "recs"}, good, "--jobs"},
        {{"--answers", "t.txt", "--out", "out", "--sample-rate", "-5", "recs"}, good, "--sample-rate must be a rate above 0"},
        {{"--answers", "t.txt", "--out", "out", "--ensemble", "65", "recs"}, good, "--ensemble"},
        {{"--answers", "t.txt", "--out", "out", "--bogus", "recs"}, good, "--bogus"},
        {{"--answers", "t.txt", "--out", "out", "nothere"}, good, "nothere: no such record file or folder"},
        {{"--answers", "t.txt", "--out", "out", "empty"}, good, "empty: the folder holds no record files"},
        {{"--answers", "t.txt", "--out", "out", "recs", "same/rec0.tsv"}, good, "would share the result folder \"rec0\""},
        {{"--answers", "t.txt", "--out", "out", "recs", "recs/rec1.csv"}, good, "the record is named twice"},
        {{"--answers", "t.txt", "--out", "t.txt", "recs"}, good, "t.txt: --out names a file that is not a folder"},
        {{"--index", "out", "--answers", "t.txt"}, good, "cannot be combined with --answers"},
        {{"--index", "out", "recs"}, good, "takes no RECORD"},
        {{"--index", "out"}, good, "out: no such folder"},
        {{"--index", "recs"}, good, "recs: holds no channel folders"},
    };
    for (const refusal& c : cases) {
        for (bool plan : {false, true}) {
            if (plan && c.args[0] == "--index") continue;  // --index takes no other option
            temp_dir d("batch");
            write_fixture(d.path());
            // The folders and the record that some cases name.
            fs::create_directories(d.file("empty"));
            fs::create_directories(d.file("same"));
            write_file(d.file("same/rec0.tsv"), "time\tax\n0\t1\n");
            write_file(d.file("t.txt"), c.template_text);
            std::vector<std::string> args = c.args;
            if (plan) args.insert(args.begin(), {"--plan", "plan.txt"});
            // The entries in the fixture folder before the run; a refused run must add none,
            // neither out nor plan.txt.
            const auto before = std::distance(fs::directory_iterator(d.path()), fs::directory_iterator());
            const auto r = run_batch(d.path(), args);
            const std::string what = c.message + (plan ? " (with --plan)" : "");
            EXPECT_EQ(1, r.status) << what << "\n" << r.err;
            // Exactly one line on standard error.
            EXPECT_EQ(1u, split_lines(r.err).size()) << what << "\n" << r.err;
            EXPECT_EQ(0u, r.err.find("basetrim-batch: ")) << r.err;
            EXPECT_NE(std::string::npos, r.err.find(c.message)) << what << "\n" << r.err;
            // Nothing goes to standard output.
            EXPECT_EQ("", r.out) << what;
            EXPECT_EQ(before, std::distance(fs::directory_iterator(d.path()), fs::directory_iterator()))
                << what << ": something was written";
        }
    }
}

TEST(batch_refuses, the_folder_of_another_record_with_the_same_name_is_left_alone) {
    temp_dir d("batch");
    write_fixture(d.path());
    const std::vector<std::string> args = {"--answers", "answers.template", "--out", "out", "--ensemble", "0",
                                           "--channel", "ax"};
    std::vector<std::string> first = args, second = args;
    first.push_back("recs/rec0.csv");
    // The first run fills out/rec0 from recs/rec0.csv.
    ASSERT_EQ(0, run_batch(d.path(), first).status);
    fs::create_directories(d.file("other"));
    // A different record, record_csv(2), under the same file name.
    write_file(d.file("other/rec0.csv"), record_csv(2));
    second.push_back("other/rec0.csv");
    const std::string before = read_file(d.file("out/rec0/ax/status.json"));
    // Its folder out/rec0 already holds the results of the first record, named by absolute path,
    // so the channel is refused.
    const auto r = run_batch(d.path(), second);
    EXPECT_EQ(1, r.status);
    EXPECT_NE(std::string::npos, r.out.find("holds the results of " + d.file("recs/rec0.csv"))) << r.out;
    // The first record's results are untouched.
    EXPECT_EQ(before, read_file(d.file("out/rec0/ax/status.json")));
}

TEST(batch_refuses, an_earlier_folder_that_is_not_the_batchs_is_left_alone) {
    temp_dir d("batch");
    write_fixture(d.path());
    // A folder in a channel's place that the batch did not make.
    fs::create_directories(d.file("out/rec0/ax"));
    write_file(d.file("out/rec0/ax/notes.txt"), "mine");
    const auto r = run_batch(d.path(), {"--answers", "answers.template", "--out", "out", "--ensemble", "0",
                                        "--channel", "ax", "recs/rec0.csv"});
    EXPECT_EQ(1, r.status);
    EXPECT_NE(std::string::npos, r.out.find("is not a channel folder of basetrim-batch; move it away")) << r.out;
    // The folder's own file is left as it was.
    EXPECT_EQ("mine", read_file(d.file("out/rec0/ax/notes.txt")));
}

}  // namespace

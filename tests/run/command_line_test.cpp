// The command line: exactly one --version or --help prints and ends without
// the dialogue; any other arguments leave the program as it runs without
// any, byte for byte, on the shipped example.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "run/whole_run.h"

namespace {

using namespace whole_run;

const std::string examples = std::string(BASETRIM_SOURCE_DIR) + "/examples";

// A folder holding the example record, where the example's answers are
// piped into the program with `args`.
struct example_run {
    temp_dir dir;
    run_result r;
    explicit example_run(const std::vector<std::string>& args) : dir("cmdline") {
        write_file(dir.file("shock.txt"), read_file(examples + "/shock.txt"));
        r = run_program(dir.path(), read_file(examples + "/answers.txt"), {}, "", args);
    }
    // Every file the run left, by name.
    std::map<std::string, std::string> files() const {
        std::map<std::string, std::string> all;
        for (const std::string& name : names_in(dir.path())) all[name] = read_file(dir.file(name));
        return all;
    }
};

TEST(command_line, version_prints_the_project_version_and_runs_nothing) {
    example_run run({"--version"});
    EXPECT_EQ(0, run.r.status);
    EXPECT_EQ("", run.r.err);
    EXPECT_EQ(0u, run.r.out.find(std::string("basetrim ") + BASETRIM_VERSION + "\n")) << run.r.out;
    EXPECT_NE(std::string::npos, run.r.out.find("man basetrim")) << run.r.out;
    EXPECT_NE(std::string::npos, run.r.out.find("README")) << run.r.out;
    // No dialogue: nothing written beside the record.
    EXPECT_EQ(std::set<std::string>{"shock.txt"}, names_in(run.dir.path()));
}

TEST(command_line, help_names_the_dialogue_the_manual_and_the_other_programs) {
    example_run run({"--help"});
    EXPECT_EQ(0, run.r.status);
    EXPECT_EQ("", run.r.err);
    for (const char* part : {"Usage: basetrim < ", "standard input", "standard output", "temp_file.out",
                             "man basetrim", "basetrim-report", "basetrim-batch", "OMP_NUM_THREADS"})
        EXPECT_NE(std::string::npos, run.r.out.find(part)) << part << " in\n" << run.r.out;
    EXPECT_EQ(std::set<std::string>{"shock.txt"}, names_in(run.dir.path()));
}

// A full disk must not pass for a printed version.
TEST(command_line, a_failed_write_of_the_version_is_status_1) {
    for (const char* option : {"--version", "--help"}) {
        const std::string command = std::string(BASETRIM_EXE) + " " + option + " > /dev/full 2> /dev/null";
        const int w = std::system(command.c_str());
        ASSERT_TRUE(WIFEXITED(w)) << option;
        EXPECT_EQ(1, WEXITSTATUS(w)) << option;
    }
}

// Arguments that are not exactly one --version or --help are ignored: the
// transcript (but for the time of day and the seconds of the progress
// lines), the status, standard error and every file are those of a run
// without arguments.
TEST(command_line, other_arguments_leave_the_run_as_without_any) {
    const example_run plain({});
    ASSERT_EQ(97, plain.r.status) << plain.r.err;
    ASSERT_EQ(6u, plain.files().size());  // the record, the four result files and temp_file.out
    const std::vector<std::vector<std::string>> cases = {
        {"--version", "x"}, {"x", "--version"}, {"--help", "--help"}, {"--version", "--help"}, {"-h"}, {"-v"},
        {"--Version"},      {"--versio"},       {"--version="},       {"--help "},             {""}, {"foo"},
        {"-"},              {"--"},
    };
    for (const auto& args : cases) {
        std::string shown_args;
        for (const std::string& a : args) shown_args += " '" + a + "'";
        const example_run run(args);
        EXPECT_EQ(plain.r.status, run.r.status) << shown_args;
        EXPECT_EQ(plain.r.err, run.r.err) << shown_args;
        EXPECT_EQ(mask_transcript(plain.r.out), mask_transcript(run.r.out)) << shown_args;
        EXPECT_TRUE(plain.files() == run.files()) << shown_args;
    }
}

}  // namespace

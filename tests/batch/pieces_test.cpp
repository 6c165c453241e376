// The pieces of basetrim-batch: shell quoting that a shell reads back,
// file-safe names, the summary's CSV quoting, the JSON reader, the default
// number of runs, and the channels chosen from a record.
#include <gtest/gtest.h>

#include <cmath>

#include "batch/error.h"
#include "batch/files.h"
#include "batch/index.h"
#include "batch/json_value.h"
#include "batch/options.h"
#include "batch/plan.h"
#include "batch/records.h"
#include "batch_fixture.h"

namespace {

using namespace basetrim::batch;
using basetrim_test::temp_dir;
using basetrim_test::write_file;

// Each case goes through sh as the argument of printf %s, which prints it unchanged with no
// newline. r.out equals the case only if the quoting survives the shell's parsing, including the
// empty string, a lone quote, a newline and non-ASCII bytes.
TEST(batch_pieces, shell_quoting_reads_back_through_the_shell) {
    const std::string cases[] = {"plain/path-1.csv", "with space", "it's", "$HOME", "a\"b", "back\\slash", "",
                                 "semi;colon", "star*", "new\nline", "'", "~user", "ü"};
    for (const std::string& s : cases) {
        const auto r = report_test::run_command({"/bin/sh", "-c", "printf %s " + shell_quote(s)}, "/");
        EXPECT_EQ(s, r.out) << shell_quote(s);
    }
    // A path made only of characters the shell leaves alone comes back unquoted.
    EXPECT_EQ("/abs/rec0.csv", shell_quote("/abs/rec0.csv")) << "plain paths stay readable";
}

// Per the cases, each unsafe byte becomes "_", so the two-byte "ü" gives "__". A leading dot also
// becomes "_", so ".." gives "_." and ".hidden" gives "_hidden"; the empty name stays empty.
TEST(batch_pieces, file_safe_names) {
    const std::pair<const char*, const char*> cases[] = {
        {"Acceleration_0", "Acceleration_0"}, {"Untitled 1", "Untitled_1"}, {"a/b", "a_b"},   {"..", "_."},
        {".hidden", "_hidden"},               {"x:y*z?", "x_y_z_"},         {"", ""},         {"ü", "__"},
    };
    for (const auto& [in, want] : cases) EXPECT_EQ(want, file_safe(in)) << in;
}

// Each field needs quoting: a comma, embedded quotes and a newline. Parsing the CSV back must give
// the same fields, with as many in the data row as in the header.
TEST(batch_pieces, summary_fields_are_quoted_as_rfc_4180_has_it) {
    index_row r;
    r.record = "a,b.csv";
    r.channel = "say \"hi\"";
    r.message = "line one\nline two";
    r.status = "failed";
    const std::string csv = summary_csv({r});
    const auto rows = batch_test::parse_csv(csv);
    ASSERT_EQ(2u, rows.size());
    EXPECT_EQ(rows[0].size(), rows[1].size());
    EXPECT_EQ("a,b.csv", rows[1][0]);
    EXPECT_EQ("say \"hi\"", rows[1][1]);
    // Field 4 is the message, by the header order checked below.
    EXPECT_EQ("line one\nline two", rows[1][4]);
    // Inside a quoted field each quote is doubled, so say "hi" is written as "say ""hi""".
    EXPECT_NE(std::string::npos, csv.find(",\"say \"\"hi\"\"\","));
    EXPECT_EQ(0u, csv.find("record,channel,unit,status,message,"));
}

TEST(batch_pieces, json_reader_reads_what_the_report_writes_and_refuses_the_rest) {
    const json_value v = parse_json(
        R"({"a":1.5e3,"s":"x\"\u00fc\u003c\ud83d\ude00","n":null,"l":[true,false,{"k":-2}],"e":{}})", "t");
    EXPECT_EQ(1500, v["a"].num());
    EXPECT_EQ("x\"ü<😀", v["s"].str());
    EXPECT_TRUE(std::isnan(v["n"].num()));
    EXPECT_TRUE(std::isnan(v["missing"]["deeper"].num()));
    ASSERT_EQ(3u, v["l"].items.size());
    EXPECT_EQ(-2, v["l"].items[2]["k"].num());
    // Each bad text must throw batch_error with the name passed to parse_json, then "not JSON ("
    // and the reason.
    const std::pair<const char*, const char*> bad[] = {
        {"", "the end of the text"},          {"{\"a\":1", "a missing ',' or '}'"}, {"[1,]", "an unexpected character"},
        {"\"abc", "an unterminated string"},  {"{\"a\":1} x", "text after the value"}, {"1.2.3", "a bad number"},
        {"\"\\q\"", "a bad escape"},          {"{a:1}", "a missing member name"},
    };
    for (const auto& [text, why] : bad) {
        try {
            parse_json(text, "f.json");
            ADD_FAILURE() << text;
        } catch (const batch_error& e) {
            EXPECT_NE(std::string::npos, std::string(e.what()).find(std::string("f.json: not JSON (") + why))
                << text << ": " << e.what();
        }
    }
    // One hundred nested arrays are refused, so nesting has a depth limit at or below that.
    EXPECT_THROW(parse_json(std::string(100, '[') + std::string(100, ']'), "deep"), batch_error);
}

// With no variable, default_jobs gives the core count, at least 1.
TEST(batch_pieces, jobs_default_to_omp_num_threads_when_it_is_a_count) {
    const int cores = default_jobs(nullptr);
    EXPECT_GE(cores, 1);
    // A leading count before a comma is used ("4,2" gives 4). Empty, zero, negative, non-numeric
    // and trailing junk all fall back to the core count.
    const std::pair<const char*, int> cases[] = {{"3", 3}, {"4,2", 4}, {"", cores}, {"0", cores},
                                                 {"-2", cores}, {"two", cores}, {"3x", cores}};
    for (const auto& [env, want] : cases) EXPECT_EQ(want, default_jobs(env)) << env;
}

// The header has four channels after time: "a b", "a/b", "7" and one with no name.
TEST(batch_pieces, channels_chosen_by_name_or_index_and_folders_that_never_collide) {
    temp_dir d("batch");
    write_file(d.file("r.csv"), "time,a b,a/b,7,\n0,1,2,3,4\n0.001,1,2,3,4\n0.002,1,2,3,4\n");
    batch_options o;
    record_work w = plan_record(d.file("r.csv"), o);
    ASSERT_EQ(4u, w.jobs.size());
    std::vector<std::string> folders, selectors;
    for (const channel_job& j : w.jobs) {
        folders.push_back(j.folder);
        selectors.push_back(j.selector);
        EXPECT_EQ("", j.error);
        EXPECT_EQ("r", j.record_dir);
    }
    // Both "a b" and "a/b" become "a_b", so the second gets "_2". The unnamed fourth channel is
    // named by its index.
    EXPECT_EQ((std::vector<std::string>{"a_b", "a_b_2", "7", "channel_4"}), folders);
    // "7" could be taken for an index, so it is selected by its index 3, as is the unnamed channel
    // by 4.
    EXPECT_EQ((std::vector<std::string>{"a b", "a/b", "3", "4"}), selectors) << "a name that is a number goes by index";

    // "2" picks the second channel, "a/b". "a b" is chosen twice. "9" matches nothing.
    o.channels = {"2", "a b", "a b", "9"};
    w = plan_record(d.file("r.csv"), o);
    ASSERT_EQ(3u, w.jobs.size()) << "a channel named twice runs once";
    EXPECT_EQ("a_b_2", w.jobs[0].folder) << "a channel's folder does not depend on the channels chosen";
    EXPECT_EQ("a_b", w.jobs[1].folder);
    // An unknown channel gives a job carrying an error rather than an exception, so the other jobs
    // still run.
    EXPECT_NE(std::string::npos, w.jobs[2].error.find("no channel is named or numbered \"9\"")) << w.jobs[2].error;
}

// Needs the shared records; without them the test skips.
TEST(batch_pieces, shorter_channels_of_the_shared_drop_records_are_skipped) {
    const std::string shared = basetrim_test::shared_dir();
    if (shared.empty()) GTEST_SKIP() << "no shared records";
    const record_work w = plan_record(shared + "/data/drop_017.lvm", batch_options{});
    ASSERT_EQ(2u, w.jobs.size());
    EXPECT_EQ("Acceleration_0", w.jobs[0].folder);
    EXPECT_EQ("Acceleration_1", w.jobs[1].folder);
    ASSERT_EQ(4u, w.skipped.size());
    // A skipped channel is listed with its sample count against the record's longest channel.
    EXPECT_EQ("Untitled (5 samples of 51200)", w.skipped[0]);
}

}  // namespace

// Runs that the machine cannot carry: a memory limit ends the run with one
// Stop line and status 1, never with an abort.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>

#include "support/harness.h"

namespace {

using namespace basetrim_test;

TEST(limited_machine, a_memory_limit_stops_the_run_with_a_message) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "a sanitizer's runtime cannot run under a memory limit";
#endif
    temp_dir dir("memory_limit");
    std::string record;
    for (int i = 0; i < 200000; ++i) record += format("%.6f %.4f\n", i * 1e-5, (i % 97) * 0.01);
    write_file(dir.file("in.txt"), record);
    // The program under a limit of 12 MB of address space, far below what
    // 200,000 samples and their workspaces take.
    const std::string wrapper = dir.file("limited.sh");
    write_file(wrapper, std::string("#!/bin/sh\nulimit -v 12000\nexec ") + BASETRIM_EXE + "\n");
    ASSERT_EQ(0, chmod(wrapper.c_str(), 0755));
    run_answers a;
    a.ntrials = std::to_string(4);  // (a literal here trips a false -Wrestrict warning of GCC 12)
    run_result r = run_program(dir.path(), a.text(), {}, wrapper);
    EXPECT_EQ(1, r.status) << r.err;
    const size_t stop = r.out.rfind("\n Stop: ");
    ASSERT_NE(std::string::npos, stop) << r.out.substr(r.out.size() > 300 ? r.out.size() - 300 : 0) << r.err;
    EXPECT_EQ(r.out.size(), r.out.find('\n', stop + 1) + 1) << "the Stop line ends the transcript";
}

}  // namespace

// Support for the tests of the multi-channel readers: a record file in a
// folder of its own, and the message of an expected record_error.
#pragma once

#include <string>

#include "input/channels.h"
#include "support/harness.h"

namespace channel_test {

// The message of the record_error that f throws, or "" when it throws none.
template <typename F>
std::string error_of(F f) {
    try {
        f();
    } catch (const basetrim::record_error& e) {
        return e.what();
    }
    return "";
}

// A folder holding one record file `name` with `text`.
struct record_file {
    basetrim_test::temp_dir dir;
    std::string path;
    record_file(const std::string& name, const std::string& text) : dir("channels"), path(dir.file(name)) {
        basetrim_test::write_file(path, text);
    }
};

}  // namespace channel_test

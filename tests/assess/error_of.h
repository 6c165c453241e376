// The message of an expected assess_error.
#pragma once

#include <string>

#include "assess/error.h"

namespace assess_test {

// The message of the assess_error that f throws, or "" when it throws none.
template <typename F>
std::string error_of(F f) {
    try {
        f();
    } catch (const basetrim::assess::assess_error& e) {
        return e.what();
    }
    return "";
}

}  // namespace assess_test

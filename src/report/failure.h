// The one message of a failed report.
#pragma once

#include <cstdio>

namespace basetrim::report {

// Prints the exception being handled as one line on `err`: "basetrim-report: "
// and what went wrong, "out of memory" for a failed allocation. Any exception
// will do, also one that is not a std::exception. Call it only inside a
// catch block; it allocates nothing.
void print_failure(std::FILE* err) noexcept;

}  // namespace basetrim::report

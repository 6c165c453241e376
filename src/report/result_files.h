// The four result files of a run, read back: baseline, corrected record,
// spectrum and knot list.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace basetrim::report {

// The rows of a file of numbers: columns[k][i] is the k-th number of the
// i-th line that is not blank.
struct number_rows {
    std::vector<std::vector<double>> columns;
    size_t rows() const { return columns.empty() ? 0 : columns[0].size(); }
};

// bytes: most a result file may hold. A run writes at most max_samples
// lines of 33 bytes (about 32 MiB), so a larger file is not one of its.
inline constexpr size_t max_result_bytes = size_t{256} << 20;

// Reads a file whose every line that is not blank holds exactly `count`
// numbers separated by white space, each as "%lf" reads it. `what` says
// which file it is in messages. Throws report_error naming the file, and
// the line that holds anything else, or saying it holds more than `limit`
// bytes.
number_rows read_number_rows(const std::string& name, int count, const char* what,
                             size_t limit = max_result_bytes);

// The same from the text of a file; `name` is for messages.
number_rows parse_number_rows(const std::string& text, const std::string& name, int count, const char* what);

}  // namespace basetrim::report

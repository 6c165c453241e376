// The answers template: an answers file for basetrim whose input-file
// answer is the placeholder @RECORD@.
#pragma once

#include <string>
#include <vector>

namespace basetrim::batch {

inline constexpr const char* placeholder = "@RECORD@";

// The names a channel folder holds besides basetrim's result files.
inline const std::vector<std::string> batch_file_names = {"record.txt",  "answers.txt", "transcript.txt",
                                                           "basetrim.err", "report.html", "summary.json",
                                                           "report.log",  "report.err",  "status.json"};

struct answers_template {
    std::string path;                       // the template file, as named
    std::string text;                       // its contents
    std::vector<std::string> result_files;  // output files 1 to 3 and the coefficient file, as it names them
};

// Reads and checks the template: @RECORD@ must stand exactly once, as the
// first answer (the input file); the answers must be complete and convert
// as basetrim-report reads them; the result files must be plain names in
// the channel's folder, different from each other and from the batch's own
// files. Throws batch_error naming the template and what is wrong.
answers_template load_template(const std::string& path);

// The template's text with @RECORD@ replaced by `record`.
std::string fill_template(const answers_template& t, const std::string& record);

}  // namespace basetrim::batch

/*
 * Reads an answers template whole and checks it in stages: how often the placeholder occurs, that
 * it is the whole first blank-separated word, and that the filled text parses as basetrim-report
 * reads answers, from which the four result-file names are taken and checked. fill_template does
 * the substitution both for that check and for each channel's answers.txt, with the same record
 * name, so a template that passes here gives the same answers in every channel folder.
 */
#include "batch/answers_template.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include "batch/error.h"
#include "report/answers_file.h"
#include "report/request.h"

namespace basetrim::batch {

namespace {

constexpr size_t max_template_bytes = size_t{1} << 20;

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

}  // namespace

answers_template load_template(const std::string& path) {
    answers_template t;
    t.path = path;
    std::ifstream in(path, std::ios::binary);
    if (!in) throw batch_error(path + ": cannot read the answers template (" + std::strerror(errno) + ")");
    // One byte more than the cap is asked for: if the read fills it, gcount is max_template_bytes
    // + 1 and the size check below refuses the file without a separate size query.
    std::string text(max_template_bytes + 1, '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    if (in.bad()) throw batch_error(path + ": cannot read the answers template");
    text.resize(static_cast<size_t>(in.gcount()));
    if (text.size() > max_template_bytes)
        throw batch_error(path + ": the answers template is longer than 1 MiB; it is not an answers file");
    t.text = std::move(text);

    size_t count = 0;
    // Searching again from at + 1 counts every occurrence, overlapping ones included.
    for (size_t at = t.text.find(placeholder); at != std::string::npos; at = t.text.find(placeholder, at + 1)) ++count;
    if (count == 0)
        throw batch_error(path + ": the answers template has no " + placeholder +
                          "; its input-file answer (the first) must be " + placeholder);
    if (count > 1)
        throw batch_error(path + ": the answers template has " + std::to_string(count) + " " + placeholder +
                          "; it must stand once, as the input-file answer (the first)");
    // The first answer is the first run of non-blank characters after any leading blanks; compare
    // is zero only when that run equals the placeholder in full, so "x@RECORD@" or "@RECORD@.txt"
    // is refused.
    size_t first = 0;
    while (first < t.text.size() && is_blank(t.text[first])) ++first;
    size_t end = first;
    while (end < t.text.size() && !is_blank(t.text[end])) ++end;
    if (t.text.compare(first, end - first, placeholder) != 0)
        throw batch_error(path + ": the input-file answer (the first) is \"" + t.text.substr(first, end - first) +
                          "\", not " + placeholder + "; the placeholder must be the whole first answer");

    // The rest as basetrim-report will read it in every channel's folder.
    report::report_request req;
    try {
        // Filled with "record.txt", the name each channel's samples are written under, so the
        // parse sees the answers as the channel run will see them; report_error is rethrown as
        // batch_error so callers catch one type.
        report::parse_answers(fill_template(t, "record.txt"), path, req);
    } catch (const report::report_error& e) {
        throw batch_error(e.what());
    }
    const answers& a = req.ans;
    t.result_files = {a.baseline_name, a.corrected_name, a.srs_name, a.coef_name};
    const char* const what[] = {"output file 1", "output file 2", "SRS output file 3", "the coefficient file"};
    for (size_t k = 0; k < t.result_files.size(); ++k) {
        const std::string& name = t.result_files[k];
        if (name.find('/') != std::string::npos || name == "." || name == "..")
            throw batch_error(path + ": " + what[k] + " is \"" + name +
                              "\"; in a template the result files are plain names, written in each channel's folder");
        if (std::find(batch_file_names.begin(), batch_file_names.end(), name) != batch_file_names.end() ||
            name == "temp_file.out")
            throw batch_error(path + ": " + what[k] + " is \"" + name +
                              "\", a name the batch uses itself in each channel's folder; choose another");
        // Only earlier names are compared, so each clashing pair is reported once, naming both
        // answers.
        for (size_t j = 0; j < k; ++j)
            if (t.result_files[j] == name)
                throw batch_error(path + ": " + what[j] + " and " + what[k] + " are both \"" + name + "\"");
    }
    return t;
}

std::string fill_template(const answers_template& t, const std::string& record) {
    std::string text = t.text;
    const size_t at = text.find(placeholder);
    // Only the first occurrence is replaced, which load_template made the only one; without a
    // placeholder the text comes back unchanged.
    if (at != std::string::npos) text.replace(at, std::strlen(placeholder), record);
    return text;
}

}  // namespace basetrim::batch

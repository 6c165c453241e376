/*
 * Guards and writes the report's output files. Before anything is written, the output path is
 * compared with each input of the run and with the other outputs, first by device and inode where
 * both files exist, then by the normalised absolute path. The path test still matches a file that
 * does not exist yet. Writing goes through basetrim::replace_file, and any failure becomes a
 * report_error whose message says whether the earlier page was kept.
 */
#include "report/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <utility>

namespace basetrim::report {

namespace {

namespace fs = std::filesystem;

// The path made absolute and normal, symbolic links followed as far as
// the path exists.
std::string normal_path(const std::string& name) {
    // Each step falls back when the one before fails. weakly_canonical resolves links through the
    // part of the path that exists. If that fails, the absolute path is only normalised lexically.
    // If even absolute fails, the name as given is normalised, so the result may stay relative.
    std::error_code ec;
    fs::path p = fs::weakly_canonical(fs::absolute(name, ec), ec);
    if (ec) p = fs::absolute(name, ec).lexically_normal();
    if (ec) p = fs::path(name).lexically_normal();
    return p.string();
}

}  // namespace

void refuse_output_over_input(const std::string& output, const report_request& req, const char* option) {
    const answers& a = req.ans;
    const std::pair<const char*, const std::string*> inputs[] = {
        {"the record", &a.input_name},          {"output file 1 (the baseline)", &a.baseline_name},
        {"output file 2 (the corrected record)", &a.corrected_name}, {"SRS output file 3", &a.srs_name},
        {"the coefficient file", &a.coef_name}, {"the answers file", &req.answers_name}};
    struct stat out_st;
    // A missing output only makes the inode test impossible; the path comparison below still
    // catches a not-yet-created output whose name matches an input.
    const bool out_exists = ::stat(output.c_str(), &out_st) == 0;
    const std::string out_path = normal_path(output);
    for (const auto& [what, name] : inputs) {
        // An empty name means that input was not given, so it is skipped rather than compared.
        if (name->empty()) continue;
        struct stat in_st;
        // Device and inode catch hard links and differently spelled paths to one existing file,
        // which the path comparison alone would miss.
        const bool same_file = out_exists && ::stat(name->c_str(), &in_st) == 0 && in_st.st_dev == out_st.st_dev &&
                               in_st.st_ino == out_st.st_ino;
        if (same_file || normal_path(*name) == out_path)
            throw report_error(std::string(option) + " " + output + " is " + what + " " + *name +
                               ": the report would overwrite it; name another file");
    }
}

void refuse_shared_outputs(const report_request& req) {
    const std::pair<const char*, const std::string*> outputs[] = {
        {"--output", &req.output_name}, {"--json", &req.json_name}, {"--export", &req.export_name}};
    // Each unordered pair is tested once: with three outputs that is (0,1), (0,2) and (1,2).
    for (size_t i = 0; i < std::size(outputs); ++i)
        for (size_t k = i + 1; k < std::size(outputs); ++k) {
            const std::string& a = *outputs[i].second;
            const std::string& b = *outputs[k].second;
            // An output that was not asked for is empty and can never clash.
            if (a.empty() || b.empty()) continue;
            struct stat sa, sb;
            const bool same_file = ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 &&
                                   sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
            if (same_file || normal_path(a) == normal_path(b))
                throw report_error(std::string(outputs[i].first) + " " + a + " and " + outputs[k].first + " " + b +
                                   " are one file; name two files");
        }
}

void replace_file(const std::string& name, std::string_view bytes, write_call write_fn) {
    // r.error goes to strerror, so it holds an errno value; earlier_kept decides whether the
    // message adds that the old page survived.
    const replace_result r = basetrim::replace_file(name, bytes, true, write_fn);
    if (!r.ok())
        throw report_error(name + ": cannot write the report (" + std::strerror(r.error) + ")" +
                           (r.earlier_kept ? "; the earlier page is left as it was" : ""));
}

}  // namespace basetrim::report

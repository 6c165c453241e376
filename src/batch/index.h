// The index of a batch: OUT/index.html, one offline page with a sortable
// row per channel folder, and OUT/summary.csv with the same rows.
#pragma once

#include <string>
#include <vector>

namespace basetrim::batch {

// What one channel folder says about its run.
struct index_row {
    std::string record, record_path, channel, folder;  // folder: "RECORD_DIR/CHANNEL_DIR" inside OUT
    std::string unit, velocity_unit, status, message;
    int before_fails = -1, before_warns = -1;  // -1: not known
    int run_fails = -1, run_warns = -1;
    int recommended_fails = -1, recommended_warns = -1;
    std::string before_checks, run_checks, recommended_checks;  // "name verdict; ..." per check
    double run_dmax, run_ave_slope, run_v_event, run_v_end;     // NaN when not known
    std::string recommended;
    double recommended_v_event, recommended_v_end;
    bool has_report = false;
    index_row();
};

// The rows of every complete channel folder in `out` (OUT/*/*/status.json;
// hidden folders left out), sorted by folder.
std::vector<index_row> read_rows(const std::string& out);

std::string summary_csv(const std::vector<index_row>& rows);
std::string index_html(const std::vector<index_row>& rows, const std::string& title);

struct index_result {
    size_t rows = 0, failed = 0;
};

// Writes OUT/summary.csv and OUT/index.html, each to a hidden file first
// and renamed when complete. Throws batch_error when `out` is not a folder
// or holds no channel folder, or a file cannot be written.
index_result write_index(const std::string& out);

}  // namespace basetrim::batch

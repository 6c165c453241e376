// The command line of basetrim-batch.
#pragma once

#include <string>
#include <vector>

namespace basetrim::batch {

struct batch_options {
    std::string answers;                // --answers: the answers template
    std::vector<std::string> channels;  // --channel: names or 1-based indices; empty for every full-length channel
    std::string out = "batch";          // --out
    int jobs = 1;                       // -j: runs side by side
    std::string unit;                   // --unit: "", "g" or "m/s2"
    double sample_rate = 0;             // --sample-rate: Hz, 0 when not given
    int ensemble = -1;                  // --ensemble: -1 leaves the report's own default
    std::string plan;                   // --plan: write the commands here instead of running them
    bool no_index = false;              // --no-index
    std::string index;                  // --index FOLDER: only the index of FOLDER
    std::vector<std::string> records;   // the RECORD arguments
    bool help = false, version = false;
    std::string help_text;
};

// The default of --jobs: OMP_NUM_THREADS when it holds a whole number of at
// least 1 (the first of a list), otherwise the number of cores.
int default_jobs(const char* omp_num_threads);

// Parses and checks the options. Throws batch_error with one message for an
// unknown, malformed or missing option, or options that do not go together.
batch_options parse_command_line(int argc, const char* const* argv);

}  // namespace basetrim::batch

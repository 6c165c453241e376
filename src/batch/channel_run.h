// One channel of a batch, from the record to a complete folder: its
// samples as record.txt, the answers, basetrim's run, the report and the
// status, built in a hidden folder and renamed into place when complete.
#pragma once

#include <string>

#include "batch/answers_template.h"
#include "batch/options.h"
#include "batch/records.h"

namespace basetrim::batch {

// What every channel of a batch shares.
struct batch_setup {
    batch_options opt;
    answers_template tmpl;
    std::string basetrim, report;  // absolute paths of the programs
    std::string out;               // OUT, absolute
};

enum class outcome {
    ok,           // done now, and succeeded
    failed,       // done now, and failed: the folder holds the status and the message
    kept,         // succeeded in an earlier run; left as it was
    not_done,     // could not be done (another run holds it, or its folder is not the batch's); nothing changed
    interrupted,  // stopped by a signal; nothing changed
};

struct channel_outcome {
    outcome what = outcome::failed;
    std::string message;
    double seconds = 0;
};

// Runs the channel. Never throws; every failure is in the outcome.
channel_outcome run_channel(const channel_job& job, const batch_setup& setup);

// Removes the hidden temporary folders in `record_dir` that no running
// batch is building (left by a batch that was killed).
void remove_stale_folders(const std::string& record_dir);

// The status file of a channel folder.
inline constexpr const char* status_file = "status.json";

}  // namespace basetrim::batch

// The work of a batch: the records named, their channels, and the folder
// each channel's results go to.
#pragma once

#include <string>
#include <vector>

#include "batch/options.h"

namespace basetrim::batch {

// The record extensions a folder is searched for.
bool is_record_file_name(const std::string& name);

// The RECORD arguments as absolute paths: files as named, folders as every
// record file in them, sorted by name. Throws batch_error for a name that is
// neither, a folder without record files, a record named twice, and two
// records whose folders would be one (the same stem made file-safe). A
// folder's summary.csv is left out when the folder is `out`, the batch's
// own.
std::vector<std::string> expand_records(const std::vector<std::string>& args, const std::string& out = "");

// The folder of a record inside OUT: its stem made file-safe.
std::string record_folder(const std::string& record_path);

// One channel to run.
struct channel_job {
    std::string record;    // absolute path
    std::string record_dir;  // folder name inside OUT
    std::string selector;  // for read_channel: the channel's name, or its index when the name does not tell
    std::string channel;   // the channel's name as shown ("" when unnamed)
    int index = 0;         // 1-based, 0 when not known
    std::string folder;    // folder name inside OUT/record_dir
    std::string error;     // when not "": the channel cannot be read; this is why
};

// A record's channels to run, and those left out.
struct record_work {
    std::string record;
    std::vector<channel_job> jobs;
    std::vector<std::string> skipped;  // "NAME (5 samples of 51200)", for the console
};

// The channels of `record` that `o` asks for: those named by --channel, or
// every channel holding the record's full length. A record that cannot be
// listed gives one failing job (folder "channels" without --channel, one
// per --channel otherwise); an unknown channel gives a failing job.
record_work plan_record(const std::string& record, const batch_options& o);

}  // namespace basetrim::batch

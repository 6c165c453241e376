// Multi-channel records: the files data acquisition systems write (LabVIEW
// measurement text, CSV and TSV with a header row, MATLAB .mat), read one
// channel at a time and written as the two-column text basetrim reads.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace basetrim {

// A record file that cannot be used. The message names the file and the
// line or field ("drop.lvm, line 31: ...", "run.mat, variable t: ...").
struct record_error : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// m/s² in one g (standard gravity): the factor of every conversion between
// the two units.
inline constexpr double standard_gravity = 9.80665;

enum class record_format { lvm, csv, tsv, mat, two_column };

// The format of `path`: by its extension (.lvm .csv .tsv .mat; .txt and any
// other as two-column text), confirmed by its first bytes where they tell.
record_format format_of(const std::string& path);

// One data channel as a file lists it.
struct channel_info {
    int index = 0;       // 1-based among the file's data channels
    std::string name;    // as the file names it ("" when unnamed)
    std::string unit;    // as the file gives it ("" when it does not)
    int64_t samples = 0; // samples the channel holds
};

// How a channel is read.
struct read_options {
    // Hz: the sample rate of a file without a time column; 0 when the file
    // must have one.
    double sample_rate = 0;
    // "" keeps the file's unit; "g" or "m/s2" converts to it (from g, m/s2,
    // m/s^2 or m/s²; any other unit is an error).
    std::string unit;
};

// A channel's samples, time in seconds.
struct channel_data {
    std::string file;
    std::string name;
    std::string unit;  // after conversion; "" when unknown
    std::vector<double> time;
    std::vector<double> value;
};

// The data channels of `path`, in file order.
std::vector<channel_info> list_channels(const std::string& path, const read_options& options = {});

// The channel `selector` of `path`: its name, or its 1-based index among
// the data channels. Throws record_error naming the file and where.
channel_data read_channel(const std::string& path, const std::string& selector,
                          const read_options& options = {});

// Writes the channel as the two-column text basetrim reads: header lines
// naming the file, the channel and the unit, then "time amplitude" per
// sample, each number written so that it reads back to the same double.
// Written to a temporary file beside `path` and renamed when complete.
void write_two_column(const channel_data& channel, const std::string& path);

}  // namespace basetrim

/*
 * Runs one channel in a hidden temporary folder beside its final folder, which is renamed into
 * place only after its status.json is written. run_channel first takes a per-channel file lock,
 * clears this channel's leftover temporary folders and decides whether an earlier folder is kept
 * or replaced; build then writes the samples and answers, runs basetrim and basetrim-report as
 * child processes and fills a status_info, which status_json turns into the status file.
 * remove_stale_folders uses the same lock names to tell abandoned temporary folders from ones a
 * running batch still builds.
 */
#include "batch/channel_run.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <thread>

#include "batch/error.h"
#include "batch/files.h"
#include "batch/json_value.h"
#include "batch/spawn.h"
#include "input/channels.h"
#include "report/page.h"

namespace basetrim::batch {

namespace fs = std::filesystem;

namespace {

constexpr const char* temp_mark = ".tmp-";

// The lock file sits in the record folder, outside the channel's temporary folder, so removing
// that folder leaves it; folder "ch1" in "out/rec" gives "out/rec/.ch1.lock".
std::string lock_name(const std::string& record_dir, const std::string& folder) {
    return record_dir + "/." + folder + ".lock";
}

// The last `bytes` bytes of a file, "" when it cannot be read.
std::string file_tail(const std::string& path, size_t bytes = 65536) {
    // For a 100000-byte file and the default 65536 bytes, reading starts at offset 34464; a short
    // read keeps what was read, and an empty or unopenable file gives "".
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return "";
    const off_t size = ::lseek(fd, 0, SEEK_END);
    const off_t from = size > static_cast<off_t>(bytes) ? size - static_cast<off_t>(bytes) : 0;
    std::string text;
    if (size > 0 && ::lseek(fd, from, SEEK_SET) == from) {
        text.resize(static_cast<size_t>(size - from));
        const ssize_t n = ::read(fd, text.data(), text.size());
        text.resize(n > 0 ? static_cast<size_t>(n) : 0);
    }
    ::close(fd);
    return text;
}

std::string trim(const std::string& s) {
    size_t a = 0, b = s.size();
    while (a < b && static_cast<unsigned char>(s[a]) <= ' ') ++a;
    while (b > a && static_cast<unsigned char>(s[b - 1]) <= ' ') --b;
    return s.substr(a, b - a);
}

// The last line of `text` that holds `mark` ("" for any non-blank line).
std::string last_line(const std::string& text, const std::string& mark = "") {
    // Walks back line by line from the end: each pass finds the newline before `end`, trims the
    // line between, and returns the first non-empty one holding `mark`; the empty line after a
    // final newline is skipped.
    size_t end = text.size();
    while (end > 0) {
        const size_t start = text.rfind('\n', end - 1);
        const size_t from = start == std::string::npos ? 0 : start + 1;
        const std::string line = trim(text.substr(from, end - from));
        if (!line.empty() && (mark.empty() || line.find(mark) != std::string::npos)) return line;
        if (start == std::string::npos) break;
        end = start;
    }
    return "";
}

// Sources in order: the last "Stop:" line of the transcript, the last line of basetrim.err, and,
// only without a signal, the last transcript line; a signal's number and name go first, and any
// other line gets a "basetrim: " prefix unless it already starts with it.
std::string why_basetrim_failed(const std::string& dir, const child_result& r) {
    std::string line = last_line(file_tail(dir + "/transcript.txt"), "Stop:");
    if (line.empty()) line = last_line(file_tail(dir + "/basetrim.err"));
    if (line.empty() && r.signal == 0) line = last_line(file_tail(dir + "/transcript.txt"));
    if (r.signal != 0) {
        std::string m = "basetrim was ended by signal " + std::to_string(r.signal) + " (" + strsignal(r.signal) + ")";
        return line.empty() ? m : m + "; " + line;
    }
    if (line.empty()) return "basetrim ended with status 1";
    return line.rfind("basetrim", 0) == 0 ? line : "basetrim: " + line;
}

std::string why_report_failed(const std::string& dir, const child_result& r) {
    // Only report.err is consulted, and any non-zero status is named with its number.
    std::string line = last_line(file_tail(dir + "/report.err"));
    if (r.signal != 0)
        return "basetrim-report was ended by signal " + std::to_string(r.signal) + " (" + strsignal(r.signal) + ")" +
               (line.empty() ? "" : "; " + line);
    if (line.empty()) return "basetrim-report ended with status " + std::to_string(r.status);
    return line.rfind("basetrim-report", 0) == 0 ? line : "basetrim-report: " + line;
}

struct status_info {
    bool ok = false;
    std::string message, unit, started;
    int64_t samples = 0;
    // Stays -1 unless basetrim ran and ended without a signal.
    int basetrim_status = -1;
};

// Strings go through json_string and seconds through json_number; "finished" is taken when the
// text is built, just before the status file is written.
std::string status_json(const channel_job& job, const status_info& s, double seconds) {
    using report::json_number;
    using report::json_string;
    std::string j = "{\n\"status\":" + json_string(s.ok ? "ok" : "failed") + ",\n\"message\":" + json_string(s.message) +
                    ",\n\"record\":" + json_string(job.record) + ",\n\"channel\":" + json_string(job.channel) +
                    ",\n\"index\":" + std::to_string(job.index) + ",\n\"unit\":" + json_string(s.unit) +
                    ",\n\"samples\":" + std::to_string(s.samples) + ",\n\"started\":" + json_string(s.started) +
                    ",\n\"finished\":" + json_string(utc_now()) + ",\n\"seconds\":" + json_number(seconds) +
                    ",\n\"basetrim_status\":" + std::to_string(s.basetrim_status) + "\n}\n";
    return j;
}

// Whether the batch is being stopped. A child ended by SIGINT, SIGTERM or
// SIGHUP may have had it from the terminal before the batch: the batch's
// own stop then follows at once, and the channel counts as interrupted,
// not failed.
bool stopping(const child_result& r) {
    if (children_stopped()) return true;
    if (r.signal != SIGINT && r.signal != SIGTERM && r.signal != SIGHUP) return false;
    // At most 50 polls 10 ms apart, about half a second, for the batch's own stop to show; a child
    // ended by any other signal never waits.
    for (int k = 0; k < 50 && !children_stopped(); ++k) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return children_stopped();
}

// The channel's work inside `dir`, the temporary folder; fills `s`.
// Returns false when interrupted.
bool build(const channel_job& job, const batch_setup& setup, const std::string& dir, status_info& s) {
    // A job that already carries an error gets a failed status with that message and no child
    // runs; true means not interrupted, so the folder is still put in place.
    if (!job.error.empty()) {
        s.message = job.error;
        return true;
    }
    try {
        read_options ro;
        ro.sample_rate = setup.opt.sample_rate;
        ro.unit = setup.opt.unit;
        const channel_data data = read_channel(job.record, job.selector, ro);
        s.unit = data.unit;
        s.samples = static_cast<int64_t>(data.value.size());
        write_two_column(data, dir + "/record.txt");
    } catch (const std::exception& e) {
        s.message = e.what();
        return true;
    }
    write_file_replacing(dir + "/answers.txt", fill_template(setup.tmpl, "record.txt"));
    // Checked before basetrim starts, so a stop that came during the reading starts no child.
    if (children_stopped()) return false;

    const child_result b =
        run_child({setup.basetrim, {}, dir, dir + "/answers.txt", dir + "/transcript.txt", dir + "/basetrim.err"});
    // A stop is checked before whether the child started, so it wins even when starting failed.
    if (stopping(b)) return false;
    if (!b.started) {
        s.message = b.error;
        return true;
    }
    // Only exit status 1 counts as basetrim's failure here; any other status goes on to the
    // report.
    s.basetrim_status = b.signal ? -1 : b.status;
    if (b.signal != 0 || b.status == 1) {
        s.message = why_basetrim_failed(dir, b);
        return true;
    }

    std::vector<std::string> args = {"--answers", "answers.txt", "--output", "report.html", "--json", "summary.json"};
    // The unit the velocities are shown in: the one asked for, or the
    // channel's own when the report knows it.
    const std::string unit = !setup.opt.unit.empty()           ? setup.opt.unit
                             : s.unit == "g" || s.unit == "m/s2" ? s.unit
                                                                 : std::string();
    if (!unit.empty()) args.insert(args.end(), {"--unit", unit});
    // A negative ensemble means none was asked for, and the argument is left out.
    if (setup.opt.ensemble >= 0) args.insert(args.end(), {"--ensemble", std::to_string(setup.opt.ensemble)});
    const child_result r = run_child({setup.report, args, dir, "/dev/null", dir + "/report.log", dir + "/report.err"});
    if (stopping(r)) return false;
    if (!r.started) {
        s.message = r.error;
        return true;
    }
    // Unlike basetrim, any non-zero status of the report counts as failure.
    if (r.signal != 0 || r.status != 0) {
        s.message = why_report_failed(dir, r);
        return true;
    }
    s.ok = true;
    return true;
}

void remove_quietly(const std::string& path) {
    std::error_code ec;
    fs::remove_all(path, ec);
}

// An empty error file is removed, so a finished folder holds basetrim.err or report.err only when
// a child wrote to it; a missing or unmeasurable file is left alone.
void remove_if_empty(const std::string& path) {
    std::error_code ec;
    if (fs::is_regular_file(path, ec) && fs::file_size(path, ec) == 0 && !ec) fs::remove(path, ec);
}

}  // namespace

// Temporary names are "." + folder + ".tmp-" + six characters, and the folder name is what lies
// between the leading dot and the last ".tmp-": ".ch1.tmp-a1B2c3" gives "ch1", and mark < 2 skips
// names with an empty folder part. The ".old" asides match the same pattern. A lock that can be
// taken means no running batch holds that channel; it is released at the end of each pass.
void remove_stale_folders(const std::string& record_dir) {
    std::error_code ec;
    std::vector<std::string> stale;
    for (fs::directory_iterator it(record_dir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        const size_t mark = name.rfind(temp_mark);
        if (name.size() < 2 || name[0] != '.' || mark == std::string::npos || mark < 2) continue;
        std::error_code ec2;
        if (!it->is_directory(ec2)) continue;
        const std::string folder = name.substr(1, mark - 1);
        file_lock lock(lock_name(record_dir, folder));
        if (lock.locked()) remove_quietly(it->path().string());
    }
}

channel_outcome run_channel(const channel_job& job, const batch_setup& setup) {
    const auto start = std::chrono::steady_clock::now();
    const auto elapsed = [&] {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    const std::string record_dir = setup.out + "/" + job.record_dir;
    const std::string final_dir = record_dir + "/" + job.folder;
    // The folder as shown in messages, relative to OUT.
    const std::string shown = job.record_dir + "/" + job.folder;
    std::string temp;
    try {
        std::error_code ec;
        fs::create_directories(record_dir, ec);
        if (ec) return {outcome::not_done, record_dir + ": cannot make the folder (" + ec.message() + ")", 0};
        // Held until run_channel returns, across the build and the renames, so no other thread or
        // process works on this channel meanwhile.
        file_lock lock(lock_name(record_dir, job.folder));
        if (!lock.error().empty()) return {outcome::not_done, lock.error(), 0};
        if (!lock.locked()) return {outcome::not_done, shown + ": another basetrim-batch is running this channel", 0};

        // Left by a run that was killed: nobody else can be building it now.
        for (fs::directory_iterator it(record_dir, ec), end; !ec && it != end; it.increment(ec)) {
            const std::string name = it->path().filename().string();
            // The prefix match also catches a ".old" aside left between the two renames below.
            if (name.rfind("." + job.folder + temp_mark, 0) == 0) remove_quietly(it->path().string());
        }

        // A complete folder of an earlier run: kept when it succeeded.
        bool replace = false;
        // symlink_status judges a link at the final path itself instead of following it; anything
        // that is not a directory holding status.json is refused and left untouched.
        if (fs::exists(fs::symlink_status(final_dir, ec))) {
            if (!fs::is_directory(fs::symlink_status(final_dir, ec)) || !fs::exists(final_dir + "/" + status_file, ec))
                return {outcome::not_done,
                        final_dir + " exists and is not a channel folder of basetrim-batch; move it away to run "
                                    "this channel",
                        0};
            try {
                // An unreadable or malformed status file falls to the empty catch and the folder
                // is rebuilt; a status naming another record refuses, while an empty record name
                // does not.
                const json_value st = parse_json(read_whole_file(final_dir + "/" + status_file, 1 << 20), final_dir);
                const std::string& earlier = st["record"].str();
                if (!earlier.empty() && earlier != job.record)
                    return {outcome::not_done,
                            final_dir + " holds the results of " + earlier +
                                "; give this batch another --out, or move that folder away",
                            0};
                if (st["status"].str() == "ok") return {outcome::kept, "", 0};
            } catch (const batch_error&) {
            }
            replace = true;
        }

        // mkdtemp replaces the six X's in temp's own buffer, so temp holds the real folder name
        // afterward.
        temp = record_dir + "/." + job.folder + temp_mark + "XXXXXX";
        if (!mkdtemp(temp.data()))
            return {outcome::not_done, record_dir + ": cannot make a folder (" + std::strerror(errno) + ")", 0};
        {
            // The permissions a folder made directly would have.
            const mode_t mask = ::umask(0);
            ::umask(mask);
            ::chmod(temp.c_str(), 0777 & ~mask);
        }
        status_info s;
        s.started = utc_now();
        // On interruption only the temporary folder is removed; an earlier folder stays as it was.
        if (!build(job, setup, temp, s)) {
            remove_quietly(temp);
            return {outcome::interrupted, "", elapsed()};
        }
        remove_if_empty(temp + "/basetrim.err");
        remove_if_empty(temp + "/report.err");
        const double seconds = elapsed();
        // The status is written last inside the temporary folder, so the renamed folder always has
        // one.
        write_file_replacing(temp + "/" + status_file, status_json(job, s, seconds));

        // Into place: the earlier failed folder aside, the new one in, the
        // earlier one removed.
        if (replace) {
            // The aside name is in the record folder and matches the temporary pattern, so one
            // left by a killed run is cleared later; if moving the new folder in fails, the old
            // one is renamed back before throwing.
            const std::string aside = temp + ".old";
            if (std::rename(final_dir.c_str(), aside.c_str()) != 0)
                throw batch_error(final_dir + ": cannot replace (" + std::strerror(errno) + ")");
            if (std::rename(temp.c_str(), final_dir.c_str()) != 0) {
                const int e = errno;
                std::rename(aside.c_str(), final_dir.c_str());
                throw batch_error(final_dir + ": cannot replace (" + std::strerror(e) + ")");
            }
            remove_quietly(aside);
        } else if (std::rename(temp.c_str(), final_dir.c_str()) != 0) {
            throw batch_error(final_dir + ": cannot make (" + std::strerror(errno) + ")");
        }
        // A failed channel still ends as a complete folder holding its status and message.
        return {s.ok ? outcome::ok : outcome::failed, s.message, seconds};
    } catch (const std::exception& e) {
        // Any exception from the writes or renames, or anything else thrown, removes the temporary
        // folder and becomes not_done, so run_channel itself never throws.
        if (!temp.empty()) remove_quietly(temp);
        return {outcome::not_done, e.what(), elapsed()};
    } catch (...) {
        if (!temp.empty()) remove_quietly(temp);
        return {outcome::not_done, "an unexpected failure", elapsed()};
    }
}

}  // namespace basetrim::batch

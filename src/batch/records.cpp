/*
 * Turns the RECORD arguments into a sorted list of absolute record paths, and each record into the
 * channel jobs to run. expand_records walks the files and folders named, then rejects any two
 * records whose result folders, named by record_folder, would be one. plan_record lists a record's
 * channels once and names a folder for every channel in file order. It then picks either every
 * full-length channel or those the --channel selectors name. A record that cannot be listed, or a
 * selector that matches nothing, becomes a job carrying an error instead of an exception, so the
 * batch still reports it.
 */
#include "batch/records.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <system_error>

#include "batch/error.h"
#include "batch/files.h"
#include "input/channels.h"

namespace basetrim::batch {

namespace fs = std::filesystem;

namespace {

// ASCII-only lowercasing that does not depend on the locale; extensions and folder names are
// compared through it without regard to case.
std::string lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// True only for a non-empty run of ASCII digits, so "" is not a number and "007" is.
bool all_digits(const std::string& s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

read_options reading(const batch_options& o) {
    read_options r;
    r.sample_rate = o.sample_rate;
    r.unit = o.unit;
    return r;
}

}  // namespace

// Hidden names (leading dot) are skipped, and the extension test ignores case: "RUN.CSV" matches,
// while "run" has the extension "" and fails.
bool is_record_file_name(const std::string& name) {
    if (name.empty() || name[0] == '.') return false;
    const std::string ext = lower(fs::path(name).extension().string());
    return ext == ".lvm" || ext == ".csv" || ext == ".tsv" || ext == ".mat" || ext == ".txt";
}

// When file_safe leaves nothing of the stem, the folder is "record".
std::string record_folder(const std::string& record_path) {
    std::string stem = file_safe(fs::path(record_path).stem().string());
    return stem.empty() ? "record" : stem;
}

std::vector<std::string> expand_records(const std::vector<std::string>& args, const std::string& out) {
    // The batch's own summary.csv in OUT, normalised like the listed paths, so a folder argument
    // that is OUT does not take it for a record; empty when no OUT is given.
    const std::string own_summary = out.empty() ? "" : (fs::path(out) / "summary.csv").lexically_normal().string();
    std::vector<std::string> records;
    for (const std::string& arg : args) {
        std::error_code ec;
        // Lexical normalisation makes "a/./b.csv" and "a/b.csv" one string, which the duplicate
        // check below relies on.
        const fs::path abs = fs::absolute(arg, ec).lexically_normal();
        const fs::file_status st = fs::status(abs, ec);
        if (ec || !fs::exists(st)) throw batch_error(arg + ": no such record file or folder");
        if (fs::is_directory(st)) {
            std::vector<std::string> found;
            // A listing error ends the loop and is reported for the whole folder; an entry whose
            // own status fails (ec2) is just left out.
            for (fs::directory_iterator it(abs, ec), end; !ec && it != end; it.increment(ec)) {
                std::error_code ec2;
                if (it->is_regular_file(ec2) && is_record_file_name(it->path().filename().string()) &&
                    it->path().lexically_normal().string() != own_summary)
                    found.push_back(it->path().string());
            }
            if (ec) throw batch_error(arg + ": cannot list the folder (" + ec.message() + ")");
            if (found.empty())
                throw batch_error(arg + ": the folder holds no record files (.lvm .csv .tsv .mat .txt)");
            // Directory order is unspecified, so each folder's files are sorted to keep the plan
            // the same between runs; the order of the arguments is kept.
            std::sort(found.begin(), found.end());
            records.insert(records.end(), found.begin(), found.end());
        } else if (fs::is_regular_file(st)) {
            records.push_back(abs.string());
        } else {
            throw batch_error(arg + ": not a record file nor a folder");
        }
    }
    // Keyed by result folder: the same path again means one record named twice, for example as a
    // file and inside its folder; a different path means two stems that give one folder, such as
    // data.csv and data.lvm.
    std::map<std::string, std::string> by_folder;
    for (const std::string& r : records) {
        const auto [it, fresh] = by_folder.emplace(record_folder(r), r);
        if (fresh) continue;
        if (it->second == r) throw batch_error(r + ": the record is named twice");
        throw batch_error(it->second + " and " + r + " would share the result folder \"" + it->first +
                          "\"; rename one of them or run them in separate batches");
    }
    return records;
}

record_work plan_record(const std::string& record, const batch_options& o) {
    record_work w;
    w.record = record;
    const std::string dir = record_folder(record);
    std::vector<channel_info> list;
    std::string list_error;
    // A listing that throws is turned into error jobs, so one unreadable record does not stop the
    // planning of the others.
    try {
        list = list_channels(record, reading(o));
        if (list.empty()) list_error = record + ": no data channels";
    } catch (const std::exception& e) {
        list_error = e.what();
    }
    if (!list_error.empty()) {
        if (o.channels.empty()) {
            // No selector, no channel name and index 0; the folder "channels" holds the error.
            w.jobs.push_back({record, dir, "", "", 0, "channels", list_error});
        } else {
            // Selectors whose file-safe forms coincide would share a folder, so only the first of
            // them gets a job.
            std::set<std::string> seen;
            for (const std::string& sel : o.channels) {
                std::string folder = file_safe(sel);
                if (!seen.insert(folder).second) continue;
                w.jobs.push_back({record, dir, sel, sel, 0, folder, list_error});
            }
        }
        return w;
    }

    // Folder names for every channel of the file, in file order, so that a
    // channel gets the same folder whichever channels are run.
    std::vector<std::string> folders;
    std::set<std::string> used;
    std::map<std::string, int> name_count;
    // How often each name occurs decides below whether the name alone can select its channel.
    for (const channel_info& c : list) ++name_count[c.name];
    for (const channel_info& c : list) {
        std::string base = file_safe(c.name);
        if (base.empty()) base = "channel_" + std::to_string(c.index);
        std::string name = base;
        // Clashes are checked without regard to case: if file_safe keeps them as they are,
        // channels "Force", "force", "Force" get the folders Force, force_2 and Force_3.
        for (int k = 2; used.count(lower(name)); ++k) name = base + "_" + std::to_string(k);
        used.insert(lower(name));
        folders.push_back(name);
    }
    const auto job_of = [&](size_t k) {
        const channel_info& c = list[k];
        // The name is passed as the selector only when it is non-empty, unique in the file and not
        // all digits, since a name like "3" would be matched as a position; otherwise the index is
        // passed.
        const bool name_tells = !c.name.empty() && name_count[c.name] == 1 && !all_digits(c.name);
        return channel_job{record, dir, name_tells ? c.name : std::to_string(c.index), c.name, c.index, folders[k], ""};
    };

    if (o.channels.empty()) {
        int64_t full = 0;
        // Full length is the largest sample count: with counts 51200, 51200 and 5, the third
        // channel goes to skipped as "NAME (5 samples of 51200)".
        for (const channel_info& c : list) full = std::max(full, c.samples);
        for (size_t k = 0; k < list.size(); ++k) {
            if (list[k].samples == full)
                w.jobs.push_back(job_of(k));
            else
                w.skipped.push_back((list[k].name.empty() ? "channel " + std::to_string(list[k].index) : list[k].name) +
                                    " (" + std::to_string(list[k].samples) + " samples of " + std::to_string(full) +
                                    ")");
        }
        return w;
    }
    std::set<size_t> chosen;
    for (const std::string& sel : o.channels) {
        size_t found = list.size();
        // Names are matched exactly, and the first channel with the name wins.
        for (size_t k = 0; k < list.size() && found == list.size(); ++k)
            if (list[k].name == sel) found = k;
        // Only when no name matches is a digit selector read as a 1-based position in the list; at
        // most 8 digits keeps stol in range. With three channels, "2" picks list[1], while "0" and
        // "4" pick nothing.
        if (found == list.size() && all_digits(sel) && sel.size() < 9) {
            const long n = std::stol(sel);
            if (n >= 1 && static_cast<size_t>(n) <= list.size()) found = static_cast<size_t>(n - 1);
        }
        if (found == list.size()) {
            std::string known;
            for (const channel_info& c : list)
                known += (known.empty() ? "" : ", ") + std::to_string(c.index) + " " + (c.name.empty() ? "(unnamed)" : c.name);
            std::string folder = file_safe(sel);
            // The failing job's folder gets a suffix when it would land in a real channel's
            // folder.
            if (std::find(folders.begin(), folders.end(), folder) != folders.end()) folder += "_unknown";
            w.jobs.push_back({record, dir, sel, sel, 0, folder,
                              record + ": no channel is named or numbered \"" + sel + "\"; the channels are " + known});
            continue;
        }
        // A channel chosen twice, say by name and by number, runs only once.
        if (chosen.insert(found).second) w.jobs.push_back(job_of(found));
    }
    return w;
}

}  // namespace basetrim::batch

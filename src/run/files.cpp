#include "run/files.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

namespace basetrim {

held_descriptor::~held_descriptor() {
    if (fd >= 0) ::close(fd);
}

namespace {

void report(out_text& con, bool opened, const std::string& name) {
    if (opened)
        con.printf(" File: %s opened. \n", name.c_str());
    else
        con.printf(" Failed to open file: %s \n", name.c_str());
}

// What a name refers to: an existing file (device and inode), or, for a
// name not yet taken, the folder it would be made in and its last
// component. Names that do not resolve compare with nothing.
struct file_identity {
    bool known = false;
    bool regular = false;  // an existing regular file, or a name not yet taken
    dev_t dev = 0;
    ino_t ino = 0;
    std::string leaf;  // "" for an existing file
};

file_identity identity_of(std::string path) {
    file_identity id;
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) {
        id.known = true;
        id.regular = S_ISREG(st.st_mode);
        id.dev = st.st_dev;
        id.ino = st.st_ino;
        return id;
    }
    if (errno != ENOENT) return id;
    // A dangling link makes the file it points to.
    for (int hops = 0; hops < 40; ++hops) {
        if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) break;
        char to[PATH_MAX];
        const ssize_t len = ::readlink(path.c_str(), to, sizeof to - 1);
        if (len <= 0) return id;
        const std::string link(to, static_cast<size_t>(len));
        const size_t slash = path.rfind('/');
        path = link[0] == '/' || slash == std::string::npos ? link : path.substr(0, slash + 1) + link;
    }
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    id.leaf = slash == std::string::npos ? path : path.substr(slash + 1);
    if (id.leaf.empty() || id.leaf == "." || id.leaf == ".." || ::stat(folder.c_str(), &st) != 0) return {};
    id.known = true;
    id.regular = true;
    id.dev = st.st_dev;
    id.ino = st.st_ino;
    return id;
}

// Both names write to, or read from, one regular file. Devices, FIFOs and
// the like may be named twice (/dev/null for two outputs).
bool same_file(const file_identity& a, const file_identity& b) {
    return a.known && b.known && a.regular && b.regular && a.dev == b.dev && a.ino == b.ino && a.leaf == b.leaf;
}

// A file the dialogue has named so far.
struct named_file {
    const char* what;  // as the messages call it: "output file 1", ...
    std::string name;
    file_identity id;
    enum { input, trials, result } role;
};

// Stops the run when the file of answer `what` is one named before.
void refuse_clash(const std::vector<named_file>& named, const named_file& f, out_text& con) {
    for (const named_file& other : named) {
        if (!same_file(f.id, other.id)) continue;
        if (other.role == named_file::trials)
            stop_run(con, stop_concern::answer, "%s %s is the trial file %s, which every run rewrites; choose another name",
                     f.what, f.name.c_str(), other.name.c_str());
        if (other.role == named_file::input)
            stop_run(con, stop_concern::answer, "%s %s is the input file %s; writing it would destroy the record", f.what,
                     f.name.c_str(), other.name.c_str());
        stop_run(con, stop_concern::answer, "%s %s is %s %s; every output needs a file of its own", f.what,
                 f.name.c_str(), other.what, other.name.c_str());
    }
}

// The identity of a named file as it stands now. The record counts only
// where it exists: a missing one is reported when it does not open.
void identify(named_file& f) {
    f.id = identity_of(f.name);
    if (f.role == named_file::input && !f.id.leaf.empty()) f.id.known = false;
}

// Asks the name of answer `id`, stops the run when its file is one named
// before, and adds it to those named.
std::string ask_new_name(dialogue& d, answer_id id, const char* what, std::vector<named_file>& named) {
    named_file f{what, d.ask_name(id), {}, id == answer_input ? named_file::input : named_file::result};
    identify(f);
    refuse_clash(named, f, d.con);
    named.push_back(f);
    return f.name;
}

// How the trial file opened: an error number, or in use by another run.
struct trial_opening {
    int err = 0;
    bool in_use = false;
};

// Opens the trial file without emptying it, takes the lock that marks the
// folder as in use by this run, and only then empties it: a run refused
// here leaves the trial file of the run holding the lock as it is. The lock
// belongs to the open file, which f.trial_lock keeps open until the run ends.
trial_opening open_trial_file(run_files& f) {
    const int fd = ::open(trial_file_name, O_WRONLY | O_CREAT | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd < 0) return {errno, false};
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int err = errno;
        if (err == EWOULDBLOCK) {
            ::close(fd);
            return {0, true};
        }
        // A file system without locks: the run goes on as runs always did.
        std::fprintf(stderr, "basetrim: cannot lock the trial file %s (%s); a second run in this folder would not be noticed\n",
                     trial_file_name, error_text(err).c_str());
    }
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::ftruncate(fd, 0) != 0) {
        const int err = errno;
        ::close(fd);
        return {err, false};
    }
    f.trial_lock.fd = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (!f.trials.out.adopt(fd, trial_file_name)) return {f.trials.out.error(), false};
    return {};
}

std::string working_folder() {
    char buf[PATH_MAX];
    return ::getcwd(buf, sizeof buf) ? std::string(buf) : std::string(".");
}

}  // namespace

void open_files(run_files& f, answers& ans, dialogue& d) {
    d.con.put("\n\n The input file must have two columns:  time(sec) & amplitude(units) ");

    std::vector<named_file> named;
    named.push_back({"the trial file", trial_file_name, identity_of(trial_file_name), named_file::trials});

    // Every name is checked against those before it; once its file is
    // opened, a file the opening made counts as existing (a name not yet
    // taken stays one: a result file is made when it is committed).
    ans.input_name = ask_new_name(d, answer_input, "the input file", named);
    f.input_file.open(ans.input_name);

    ans.baseline_name = ask_new_name(d, answer_baseline, "output file 1", named);
    f.results.baseline_file.open_replacing(ans.baseline_name);
    identify(named.back());

    ans.corrected_name = ask_new_name(d, answer_corrected, "output file 2", named);
    f.results.corrected_file.open_replacing(ans.corrected_name);
    identify(named.back());

    ans.srs_name = ask_new_name(d, answer_srs, "SRS output file 3", named);
    f.results.srs_file.open_replacing(ans.srs_name);
    identify(named.back());

    const trial_opening trials = open_trial_file(f);
    identify(named.front());

    report(d.con, f.input_file.is_open(), ans.input_name);
    report(d.con, f.results.baseline_file.is_open(), ans.baseline_name);
    report(d.con, f.results.corrected_file.is_open(), ans.corrected_name);

    struct {
        bool open;
        const char* what;
        const std::string& name;
        int err;
        stop_concern concern;
    } const checks[] = {
        {f.input_file.is_open(), "the input file", ans.input_name, f.input_file.error(), stop_concern::input_file},
        {f.results.baseline_file.is_open(), "output file 1", ans.baseline_name, f.results.baseline_file.error(),
         stop_concern::result_file},
        {f.results.corrected_file.is_open(), "output file 2", ans.corrected_name, f.results.corrected_file.error(),
         stop_concern::result_file},
        {f.results.srs_file.is_open(), "SRS output file 3", ans.srs_name, f.results.srs_file.error(),
         stop_concern::result_file},
    };
    for (const auto& c : checks)
        if (!c.open)
            stop_run(d.con, c.concern, "cannot open %s %s (%s)", c.what, c.name.c_str(), error_text(c.err).c_str());
    if (trials.in_use)
        stop_run(d.con, stop_concern::trial_file,
                 "another run is using the folder %s (its trial file %s is locked); give each run a folder of its own",
                 working_folder().c_str(), trial_file_name);
    if (trials.err)
        stop_run(d.con, stop_concern::trial_file, "cannot open the trial file %s (%s)", trial_file_name,
                 error_text(trials.err).c_str());

    ans.coef_name = ask_new_name(d, answer_coef, "the coefficient file", named);
    if (!f.results.coef_file.open_replacing(ans.coef_name))
        stop_run(d.con, stop_concern::result_file, "cannot open the coefficient file %s (%s)", ans.coef_name.c_str(),
                 error_text(f.results.coef_file.error()).c_str());
}

}  // namespace basetrim

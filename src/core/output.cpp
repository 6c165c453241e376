#include "core/output.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <iterator>
#include <vector>

namespace basetrim {

namespace {

// New files not yet committed, for the signal handler: a path is written
// before its entry is armed and the entry disarmed before the file is
// renamed or removed, so the handler never removes anything but a new file.
struct new_file_entry {
    std::atomic<bool> armed{false};
    bool used = false;
    char path[PATH_MAX];
};
static_assert(std::atomic<bool>::is_always_lock_free);
new_file_entry new_files[8];

int arm_new_file(const std::string& path) {
    if (path.size() >= PATH_MAX) return -1;
    for (int k = 0; k < static_cast<int>(std::size(new_files)); ++k) {
        new_file_entry& e = new_files[k];
        if (e.used) continue;
        e.used = true;
        std::memcpy(e.path, path.c_str(), path.size() + 1);
        e.armed.store(true);
        return k;
    }
    return -1;
}

void disarm_new_file(int k) {
    if (k < 0) return;
    new_files[k].armed.store(false);
    new_files[k].used = false;
}

void remove_new_files_and_end(int sig) {
    const int saved = errno;
    for (new_file_entry& e : new_files)
        if (e.armed.load()) ::unlink(e.path);
    errno = saved;
    // The handler was reset to the default action; the signal, blocked while
    // the handler runs, ends the program as soon as it returns.
    ::raise(sig);
}

// The folder part of `path` with its final slash, "" for a bare name.
std::string folder_of(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? "" : path.substr(0, slash + 1);
}

// Creates a new file beside `target` under a name no other file has, with
// the permissions open(2) gives to mode 0666 (the umask and a default ACL
// apply, as for fopen "w"). Returns the descriptor, -1 with errno set.
int create_beside(const std::string& target, std::string& temp) {
    const std::string folder = folder_of(target);
    // A short enough last component for the six characters added.
    const std::string leaf = target.substr(folder.size(), 200);
    static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    static uint64_t counter = 0;
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    uint64_t x = static_cast<uint64_t>(now.tv_nsec) ^ (static_cast<uint64_t>(now.tv_sec) << 30) ^
                 (static_cast<uint64_t>(getpid()) << 40);
    for (int attempt = 0; attempt < 1000; ++attempt) {
        // splitmix64: a different name on every attempt
        x += 0x9E3779B97F4A7C15ull + ++counter;
        uint64_t z = x;
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        z ^= z >> 31;
        std::string suffix(6, 'x');
        for (char& c : suffix) {
            c = letters[z % 62];
            z /= 62;
        }
        temp = folder + "." + leaf + "." + suffix;
        const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    errno = EEXIST;
    return -1;
}

void append_v(std::string& buf, const char* fmt, va_list ap) {
    char small[512];
    va_list again;
    va_copy(again, ap);
    int len = std::vsnprintf(small, sizeof small, fmt, ap);
    if (len < 0) {
        va_end(again);
        return;
    }
    if (static_cast<size_t>(len) < sizeof small) {
        buf.append(small, static_cast<size_t>(len));
    } else {
        std::vector<char> big(static_cast<size_t>(len) + 1);
        std::vsnprintf(big.data(), big.size(), fmt, again);
        buf.append(big.data(), static_cast<size_t>(len));
    }
    va_end(again);
}

}  // namespace

void out_text::printf(const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    append_v(buf_, fmt, ap);
    va_end(ap);
    if (sink_ && buf_.size() >= spill_size) spill();
}

void out_text::spill() { sink_->drain(*this); }

out_stream::~out_stream() {
    discard();
}

bool out_stream::open(const std::string& name, const char* mode) {
    name_ = name;
    owned_ = true;
    failed_ = false;
    errno_ = 0;
    f_ = std::fopen(name.c_str(), mode);
    if (!f_) {
        failed_ = true;
        errno_ = errno;
        return false;
    }
    // Large buffers: the result files of a long record hold tens of megabytes.
    std::setvbuf(f_, nullptr, _IOFBF, 1 << 16);
    return true;
}

bool out_stream::open_replacing(const std::string& name) {
    struct stat st {};
    const bool exists = ::stat(name.c_str(), &st) == 0;
    if (!exists) {
        struct stat link {};
        // Not a new name (a folder that cannot be searched, ...) or a dangling
        // link: nothing to keep, fopen does as it always did.
        if (errno != ENOENT || ::lstat(name.c_str(), &link) == 0) return open(name, "w");
    } else if (!S_ISREG(st.st_mode)) {
        return open(name, "w");
    }
    name_ = name;
    owned_ = true;
    failed_ = false;
    errno_ = 0;
    auto fail = [this](int err) {
        failed_ = true;
        errno_ = err;
        return false;
    };
    std::string target = name;
    if (exists) {
        // A link to a result file: the file it points to is replaced.
        char resolved[PATH_MAX];
        if (!::realpath(name.c_str(), resolved)) return fail(errno);
        target = resolved;
        if (::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) return fail(errno);
    }
    std::string temp;
    const int fd = create_beside(target, temp);
    if (fd < 0) return fail(errno);
    if (exists) {
        // The owner's group and the permissions of the file replaced, where
        // the system lets us give them.
        if (st.st_gid != ::getegid()) {
            const int ignored = ::fchown(fd, static_cast<uid_t>(-1), st.st_gid);
            (void)ignored;
        }
        ::fchmod(fd, st.st_mode & 0777);
    }
    f_ = ::fdopen(fd, "w");
    if (!f_) {
        const int err = errno;
        ::close(fd);
        ::unlink(temp.c_str());
        return fail(err);
    }
    temp_ = temp;
    target_ = target;
    temp_slot_ = arm_new_file(temp_);
    std::setvbuf(f_, nullptr, _IOFBF, 1 << 16);
    return true;
}

bool out_stream::adopt(int fd, const std::string& name) {
    name_ = name;
    owned_ = true;
    failed_ = false;
    errno_ = 0;
    f_ = ::fdopen(fd, "w");
    if (!f_) {
        failed_ = true;
        errno_ = errno;
        ::close(fd);
        return false;
    }
    std::setvbuf(f_, nullptr, _IOFBF, 1 << 16);
    return true;
}

void out_stream::attach(FILE* f, std::string name) {
    f_ = f;
    name_ = std::move(name);
    owned_ = false;
}

void out_stream::note_failure() {
    if (!failed_) {
        failed_ = true;
        errno_ = errno ? errno : EIO;
    }
}

void out_stream::write(std::string_view s) {
    if (!f_ || s.empty()) return;
    if (before_) before_(before_arg_);
    errno = 0;
    if (std::fwrite(s.data(), 1, s.size(), f_) != s.size()) note_failure();
}

bool out_stream::flush() {
    if (!f_) return !failed_;
    if (before_) before_(before_arg_);
    errno = 0;
    if (std::fflush(f_) != 0 || std::ferror(f_)) note_failure();
    return !failed_;
}

bool out_stream::close() {
    if (!f_) return !failed_;
    flush();
    // A new file is complete in the system's hands before it replaces the
    // old one, so a run that stops or is killed leaves the earlier file.
    // It is not forced to the disk (no fsync): that would cost a run of
    // 1,000,000 samples a sixth of its time, and a crash of the machine
    // itself is beyond what a run can guard.
    if (owned_) {
        errno = 0;
        if (std::fclose(f_) != 0) note_failure();
    }
    f_ = nullptr;
    return !failed_;
}

void out_stream::forget_temp() {
    disarm_new_file(temp_slot_);
    temp_slot_ = -1;
    temp_.clear();
    target_.clear();
}

bool out_stream::commit() {
    close();
    if (!pending()) return !failed_;
    const std::string temp = temp_, target = target_;
    forget_temp();
    if (!failed_) {
        errno = 0;
        if (::rename(temp.c_str(), target.c_str()) == 0) return true;
        note_failure();
    }
    ::unlink(temp.c_str());
    return false;
}

void out_stream::discard() {
    if (f_ && owned_) std::fclose(f_);
    f_ = nullptr;
    if (!pending()) return;
    const std::string temp = temp_;
    forget_temp();
    ::unlink(temp.c_str());
}

void remove_new_files_on_signals() {
    struct sigaction sa {};
    sa.sa_handler = remove_new_files_and_end;
    sigemptyset(&sa.sa_mask);
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&sa.sa_mask, sig);
    sa.sa_flags = SA_RESETHAND;
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction old {};
        if (::sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_DFL) ::sigaction(sig, &sa, nullptr);
    }
}

void stop_run(out_text& con, stop_concern concern, const char* fmt, ...) {
    std::string message;
    va_list ap;
    va_start(ap, fmt);
    append_v(message, fmt, ap);
    va_end(ap);
    con.put("\n Stop: ");
    con.put(message);
    con.put(" \n");
    throw run_stop{1, concern, std::move(message), false};
}

void fatal_stop(stop_concern concern, std::string message) { throw run_stop{1, concern, std::move(message), true}; }

std::string error_text(int err) { return err ? std::strerror(err) : "unknown error"; }

}  // namespace basetrim

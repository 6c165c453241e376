/*
 * Small file helpers for the batch: a name sanitizer, whole-file writing and reading that throw
 * batch_error, an exclusive lock held by an object's lifetime, and a UTC time stamp.
 */
#include "batch/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "batch/error.h"
#include "core/whole_file.h"

namespace basetrim::batch {

// "ch 1/Z" becomes "ch_1_Z" and ".hidden" becomes "_hidden", so the result is never hidden and
// never "." or "..".
std::string file_safe(std::string_view name) {
    std::string s;
    for (char c : name) {
        const bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                          c == '-' || c == '_';
        s += keep ? c : '_';
    }
    if (!s.empty() && s[0] == '.') s[0] = '_';
    return s;
}

void write_file_replacing(const std::string& path, std::string_view bytes) {
    const replace_result r = replace_file(path, bytes, false);
    if (!r.ok()) throw batch_error(path + ": cannot write (" + std::strerror(r.error) + ")");
}

std::string read_whole_file(const std::string& path, size_t limit) {
    std::string text;
    const int err = read_file(path, text, limit);
    // EFBIG from read_file marks a file over the limit and is reported apart from other errors.
    if (err == EFBIG) throw batch_error(path + ": longer than expected (" + std::to_string(limit) + " bytes)");
    if (err != 0) throw batch_error(path + ": cannot read (" + std::strerror(err) + ")");
    return text;
}

file_lock::file_lock(const std::string& path) {
    // The lock file is created with 0666 less the umask and is never removed here.
    fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd_ < 0) {
        error_ = path + ": cannot open the lock file (" + std::strerror(errno) + ")";
        return;
    }
    // An open file description lock: held by this object's descriptor, so
    // two threads of one process exclude each other as two processes do.
    struct flock fl {};
    // The zeroed l_start and l_len cover the whole file; F_OFD_SETLK does not wait, so a held lock
    // leaves locked_ false at once, and closing the descriptor releases it.
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    locked_ = ::fcntl(fd_, F_OFD_SETLK, &fl) == 0;
}

file_lock::~file_lock() {
    if (fd_ >= 0) ::close(fd_);
}

std::string utc_now() {
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    gmtime_r(&now, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &tm);
    return buf;
}

}  // namespace basetrim::batch

#include "core/whole_file.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>

namespace basetrim {

namespace {

namespace fs = std::filesystem;

// The permissions fopen gives a new file.
mode_t new_file_mode() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

// A temporary file that is removed unless it was renamed into place.
struct temporary {
    std::string path;
    int fd = -1;
    bool kept = false;
    ~temporary() {
        if (fd >= 0) ::close(fd);
        if (!kept && !path.empty()) ::unlink(path.c_str());
    }
};

}  // namespace

int write_all(int fd, std::string_view bytes, write_call write_fn) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t w = write_fn(fd, bytes.data() + done, std::min<size_t>(bytes.size() - done, size_t{1} << 20));
        if (w < 0 && errno == EINTR) continue;
        if (w < 0) return errno;
        if (w == 0) return ENOSPC;
        done += static_cast<size_t>(w);
    }
    return 0;
}

replace_result replace_file(const std::string& name, std::string_view bytes, bool durable, write_call write_fn) {
    struct stat st;
    const bool exists = ::stat(name.c_str(), &st) == 0;
    const auto failure = [&](int err) { return replace_result{err, exists && S_ISREG(st.st_mode)}; };
    if (exists && S_ISDIR(st.st_mode)) return failure(EISDIR);
    if (exists && ::access(name.c_str(), W_OK) != 0) return failure(errno);

    // A device or a pipe: there is no earlier file to keep.
    if (exists && !S_ISREG(st.st_mode)) {
        const int fd = ::open(name.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
        if (fd < 0) return failure(errno);
        int err = write_all(fd, bytes, write_fn);
        if (::close(fd) != 0 && err == 0) err = errno;
        return err != 0 ? failure(err) : replace_result{};
    }

    // The file a symbolic link leads to is the one replaced, as fopen would
    // write it; the new file goes beside it, in the same file system.
    fs::path target(name);
    struct stat lst;
    if (::lstat(name.c_str(), &lst) == 0 && S_ISLNK(lst.st_mode)) {
        std::error_code ec;
        const fs::path resolved = fs::weakly_canonical(target, ec);
        if (!ec) target = resolved;
    }
    temporary tmp;
    std::string leaf = ".";
    leaf.append(target.filename().string(), 0, 200);
    leaf.append(".XXXXXX");
    tmp.path = (target.parent_path() / leaf).string();
    tmp.fd = ::mkostemp(tmp.path.data(), O_CLOEXEC);
    if (tmp.fd < 0) {
        tmp.path.clear();  // nothing was made
        return failure(errno);
    }
    if (::fchmod(tmp.fd, exists ? (st.st_mode & 07777) : new_file_mode()) != 0) return failure(errno);
    if (exists) (void)!::fchown(tmp.fd, st.st_uid, st.st_gid);  // kept where the user may give files away
    if (const int err = write_all(tmp.fd, bytes, write_fn); err != 0) return failure(err);
    if (durable && ::fsync(tmp.fd) != 0) return failure(errno);
    const int closed = ::close(tmp.fd);
    tmp.fd = -1;
    if (closed != 0) return failure(errno);
    if (::rename(tmp.path.c_str(), target.c_str()) != 0) return failure(errno);
    tmp.kept = true;
    return {};
}

int read_file(const std::string& name, std::string& text, size_t limit) {
    text.clear();
    const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return errno;
    int err = 0;
    char buf[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            err = errno;
            break;
        }
        if (n == 0) break;
        if (static_cast<size_t>(n) > limit - text.size()) {
            err = EFBIG;
            break;
        }
        text.append(buf, static_cast<size_t>(n));
    }
    ::close(fd);
    return err;
}

}  // namespace basetrim

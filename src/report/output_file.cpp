#include "report/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <utility>

namespace basetrim::report {

namespace {

namespace fs = std::filesystem;

// The path made absolute and normal, symbolic links followed as far as
// the path exists.
std::string normal_path(const std::string& name) {
    std::error_code ec;
    fs::path p = fs::weakly_canonical(fs::absolute(name, ec), ec);
    if (ec) p = fs::absolute(name, ec).lexically_normal();
    if (ec) p = fs::path(name).lexically_normal();
    return p.string();
}

// The permissions fopen gives a new file.
mode_t new_file_mode() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

// Writes all of `bytes` to `fd`; returns 0 or the errno of the failure.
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

// A temporary file that is removed unless it was renamed into place.
struct temporary {
    std::string path;
    int fd = -1;
    bool kept = false;
    ~temporary() {
        if (fd >= 0) ::close(fd);
        if (!kept) ::unlink(path.c_str());
    }
};

}  // namespace

void refuse_output_over_input(const std::string& output, const report_request& req, const char* option) {
    const answers& a = req.ans;
    const std::pair<const char*, const std::string*> inputs[] = {
        {"the record", &a.input_name},          {"output file 1 (the baseline)", &a.baseline_name},
        {"output file 2 (the corrected record)", &a.corrected_name}, {"SRS output file 3", &a.srs_name},
        {"the coefficient file", &a.coef_name}, {"the answers file", &req.answers_name}};
    struct stat out_st;
    const bool out_exists = ::stat(output.c_str(), &out_st) == 0;
    const std::string out_path = normal_path(output);
    for (const auto& [what, name] : inputs) {
        if (name->empty()) continue;
        struct stat in_st;
        const bool same_file = out_exists && ::stat(name->c_str(), &in_st) == 0 && in_st.st_dev == out_st.st_dev &&
                               in_st.st_ino == out_st.st_ino;
        if (same_file || normal_path(*name) == out_path)
            throw report_error(std::string(option) + " " + output + " is " + what + " " + *name +
                               ": the report would overwrite it; name another file");
    }
}

void refuse_shared_outputs(const report_request& req) {
    const std::pair<const char*, const std::string*> outputs[] = {
        {"--output", &req.output_name}, {"--json", &req.json_name}, {"--export", &req.export_name}};
    for (size_t i = 0; i < std::size(outputs); ++i)
        for (size_t k = i + 1; k < std::size(outputs); ++k) {
            const std::string& a = *outputs[i].second;
            const std::string& b = *outputs[k].second;
            if (a.empty() || b.empty()) continue;
            struct stat sa, sb;
            const bool same_file = ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 &&
                                   sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
            if (same_file || normal_path(a) == normal_path(b))
                throw report_error(std::string(outputs[i].first) + " " + a + " and " + outputs[k].first + " " + b +
                                   " are one file; name two files");
        }
}

void replace_file(const std::string& name, std::string_view bytes, write_call write_fn) {
    struct stat st;
    const bool exists = ::stat(name.c_str(), &st) == 0;
    const auto failure = [&](int err) {
        return report_error(name + ": cannot write the report (" + std::strerror(err) + ")" +
                            (exists && S_ISREG(st.st_mode) ? "; the earlier page is left as it was" : ""));
    };
    if (exists && S_ISDIR(st.st_mode)) throw failure(EISDIR);
    if (exists && ::access(name.c_str(), W_OK) != 0) throw failure(errno);

    // A device or a pipe: there is no earlier page to keep.
    if (exists && !S_ISREG(st.st_mode)) {
        const int fd = ::open(name.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
        if (fd < 0) throw failure(errno);
        int err = write_all(fd, bytes, write_fn);
        if (::close(fd) != 0 && err == 0) err = errno;
        if (err != 0) throw failure(err);
        return;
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
        tmp.kept = true;  // nothing was made
        throw failure(errno);
    }
    if (::fchmod(tmp.fd, exists ? (st.st_mode & 07777) : new_file_mode()) != 0) throw failure(errno);
    if (exists) (void)!::fchown(tmp.fd, st.st_uid, st.st_gid);  // kept where the user may give files away
    if (const int err = write_all(tmp.fd, bytes, write_fn); err != 0) throw failure(err);
    if (::fsync(tmp.fd) != 0) throw failure(errno);
    const int closed = ::close(tmp.fd);
    tmp.fd = -1;
    if (closed != 0) throw failure(errno);
    if (::rename(tmp.path.c_str(), target.c_str()) != 0) throw failure(errno);
    tmp.kept = true;
}

}  // namespace basetrim::report

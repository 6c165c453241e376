// Files and folders of a batch.
#pragma once

#include <string>
#include <string_view>

namespace basetrim::batch {

// `name` made safe as one file name: letters, digits, '.', '-' and '_'
// kept, anything else '_'; a leading '.' becomes '_'; "" when `name` is
// empty.
std::string file_safe(std::string_view name);

// Writes `bytes` as `path`: first to a hidden file beside it, renamed over
// `path` only when completely written. Throws batch_error "PATH: cannot
// write (REASON)".
void write_file_replacing(const std::string& path, std::string_view bytes);

// The whole file, or throws batch_error naming it.
std::string read_whole_file(const std::string& path, size_t limit = size_t{64} << 20);

// An exclusive lock on the file `path` (created when missing) for as long
// as the object lives, between processes and between the threads of one
// process alike. locked() is false when another holder has it.
class file_lock {
public:
    explicit file_lock(const std::string& path);
    ~file_lock();
    file_lock(const file_lock&) = delete;
    file_lock& operator=(const file_lock&) = delete;
    bool locked() const { return locked_; }
    const std::string& error() const { return error_; }  // why the lock file could not be opened, or ""

private:
    int fd_ = -1;
    bool locked_ = false;
    std::string error_;
};

// The current time as "2026-12-12T14:41:11Z".
std::string utc_now();

}  // namespace basetrim::batch

// Files read or written whole. A replacement goes to a hidden file beside
// the old one, renamed over it only when completely written, so a failure
// leaves an earlier file as it was and no new file behind.
#pragma once

#include <unistd.h>

#include <string>
#include <string_view>

namespace basetrim {

// write(2), or a stand-in that fails like a full disk in the tests.
using write_call = ssize_t (*)(int fd, const void* data, size_t size);

// How a replacement went: 0 or the errno of the failure, and whether an
// earlier regular file stands untouched.
struct replace_result {
    int error = 0;
    bool earlier_kept = false;
    bool ok() const { return error == 0; }
};

// Writes `bytes` as the file `name` (the file a symbolic link leads to):
// first to a new hidden file beside it, renamed over `name` once completely
// written, flushed to disk when `durable`, and closed. The file keeps the
// permissions of the one it replaces; a new one gets those fopen would give
// it. A device or a pipe is written directly. A folder is refused (EISDIR).
[[nodiscard]] replace_result replace_file(const std::string& name, std::string_view bytes, bool durable = true,
                                          write_call write_fn = ::write);

// Writes all of `bytes` to `fd`, in pieces of at most 1 MiB, again after
// EINTR; returns 0 or the errno of the failure (ENOSPC when nothing moves).
int write_all(int fd, std::string_view bytes, write_call write_fn = ::write);

// Reads the whole file `name` into `text`; returns 0, the errno of the
// failure, or EFBIG when it holds more than `limit` bytes.
[[nodiscard]] int read_file(const std::string& name, std::string& text, size_t limit = static_cast<size_t>(-1));

}  // namespace basetrim

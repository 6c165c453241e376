// Support for the fuzz targets: the fuzz bytes as a readable, seekable
// descriptor, the way basetrim reads a record or standard input.
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace basetrim_fuzz {

// A memory file holding `data`, positioned at its start; closed by the destructor.
class memory_file {
public:
    memory_file(const uint8_t* data, size_t size) {
        fd_ = memfd_create("fuzz-input", MFD_CLOEXEC);
        if (fd_ < 0) std::abort();
        size_t done = 0;
        while (done < size) {
            ssize_t put = ::write(fd_, data + done, size - done);
            if (put <= 0) std::abort();
            done += static_cast<size_t>(put);
        }
        if (::lseek(fd_, 0, SEEK_SET) != 0) std::abort();
    }
    ~memory_file() { ::close(fd_); }
    memory_file(const memory_file&) = delete;
    memory_file& operator=(const memory_file&) = delete;
    int fd() const { return fd_; }

private:
    int fd_ = -1;
};

}  // namespace basetrim_fuzz

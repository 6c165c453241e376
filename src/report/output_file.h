// Where the report page goes: never over a file of the run, and never half
// written over an earlier page.
#pragma once

#include <unistd.h>

#include <string>
#include <string_view>

#include "report/request.h"

namespace basetrim::report {

// Throws report_error, naming both, when `output` is one of the files the
// report reads (the record, output files 1 to 3, the coefficient file, the
// answers file): the same file (device and inode) where both exist, or the
// same path once made absolute and normal, with symbolic links followed.
// `option` names the output in the message.
void refuse_output_over_input(const std::string& output, const report_request& req, const char* option = "--output");

// Throws report_error when two of the outputs (--output, --json, --export)
// are one file.
void refuse_shared_outputs(const report_request& req);

// write(2), or a stand-in that fails like a full disk in the tests.
using write_call = ssize_t (*)(int fd, const void* data, size_t size);

// Writes `bytes` as the file `name` (the file a symbolic link leads to): first
// to a new file beside it, renamed over `name` once completely written,
// flushed to disk and closed, so that a failure leaves an earlier file as it
// was and no new file behind. The file keeps the permissions of the one it
// replaces; a new one gets those fopen would give it. A device or a pipe is
// written directly. Throws report_error "NAME: cannot write the report
// (REASON)".
void replace_file(const std::string& name, std::string_view bytes, write_call write_fn = ::write);

}  // namespace basetrim::report

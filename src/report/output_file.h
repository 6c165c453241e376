// Where the report page goes: never over a file of the run, and never half
// written over an earlier page.
#pragma once

#include <unistd.h>

#include <string>
#include <string_view>

#include "core/whole_file.h"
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

// Writes `bytes` as the file `name`, whole or not at all (see
// basetrim::replace_file). Throws report_error "NAME: cannot write the
// report (REASON)", adding that an earlier page is left as it was.
void replace_file(const std::string& name, std::string_view bytes, write_call write_fn = ::write);

}  // namespace basetrim::report

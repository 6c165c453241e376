// --plan: the work of a batch as independent shell commands, one line per
// channel, for GNU parallel, a Slurm job array or any other runner.
#pragma once

#include <string>
#include <vector>

#include "batch/options.h"
#include "batch/records.h"

namespace basetrim::batch {

// `s` quoted for a POSIX shell: as it is when it holds only safe
// characters, otherwise in single quotes.
std::string shell_quote(const std::string& s);

// One line per job: `self` --no-index -j 1 --answers T --out OUT --channel C
// [--unit U] [--sample-rate HZ] [--ensemble N] RECORD, every path absolute.
// A record whose channels could not be listed gets one line without
// --channel (or one per --channel given).
std::vector<std::string> plan_lines(const std::string& self, const batch_options& o, const std::string& answers_abs,
                                    const std::string& out_abs, const std::vector<record_work>& work);

}  // namespace basetrim::batch

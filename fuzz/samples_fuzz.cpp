// The sample reader: one line through parse_sample, then the whole input as
// a record through the header scan and read_samples, as a run reads it.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "fuzz_input.h"
#include "input/header.h"
#include "input/samples.h"
#include "core/limits.h"
#include "core/output.h"
#include "input/time_history.h"
#include "core/text_in.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);

    // A line as the reader hands it over: at most 299 characters.
    double t = 0, a = 0;
    basetrim::parse_sample(bytes.substr(0, basetrim::line_capacity - 1), t, a);

    basetrim_fuzz::memory_file file(data, size);
    basetrim::text_in in;
    in.attach(file.fd(), "fuzz record");
    basetrim::out_text con;
    basetrim::time_history th;
    try {
        const int64_t header = basetrim::count_header_lines(in, con);
        basetrim::read_samples(th, in, con, header);
        // A record that is read has a usable time base.
        if (th.n < 2 || static_cast<size_t>(th.n) != th.xa.size() || th.xa.size() != th.amp_in.size() ||
            !(th.dt >= basetrim::min_sample_interval) || !std::isfinite(th.xone) || !std::isfinite(th.xlast))
            std::abort();
    } catch (const basetrim::run_stop& stop) {
        if (stop.status != 1) std::abort();
    }
    return 0;
}

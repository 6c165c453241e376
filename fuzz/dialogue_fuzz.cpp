// The console answers: the fuzz bytes are standard input, read as the run
// asks for its answers (names, reals, integers, the final key) until an
// answer stops the run; and the whole-token conversions on the bytes.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz_input.h"
#include "run/dialogue.h"
#include "run/output.h"

namespace {

FILE* null_out() {
    static FILE* f = std::fopen("/dev/null", "w");
    if (!f) std::abort();
    return f;
}

enum class ask { name, real, integer };

// The prompts of a run, in order.
constexpr ask order[] = {ask::name, ask::name,    ask::name, ask::name, ask::name, ask::real, ask::real,
                         ask::integer, ask::integer, ask::real, ask::real, ask::real, ask::real, ask::real,
                         ask::integer};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string tok(reinterpret_cast<const char*>(data), size);
    double real = 0;
    int64_t whole = 0;
    basetrim::convert_real(tok, real);
    basetrim::convert_int(tok, whole);

    basetrim_fuzz::memory_file file(data, size);
    basetrim::dialogue d;
    d.in.attach(file.fd(), "standard input");
    d.out.attach(null_out(), "standard output");
    d.con.tie(&d.out);
    try {
        // The prompts of a run, then answers of every kind in turn until the input ends.
        for (ask a : order) {
            if (a == ask::name) d.read_name("name");
            if (a == ask::real) d.read_real("real");
            if (a == ask::integer) d.read_int("integer");
        }
        // On a terminal the final key comes from the terminal, not from the fuzz bytes.
        if (!isatty(STDIN_FILENO)) d.read_key();
        for (unsigned k = 0;; ++k) {
            if (k % 3 == 0) d.read_real("real");
            if (k % 3 == 1) d.read_int("integer");
            if (k % 3 == 2) d.read_name("name");
        }
    } catch (const basetrim::run_stop& stop) {
        if (stop.status != 1) std::abort();
    }
    return 0;
}

// The console answers: the fuzz bytes are standard input, read as the run
// asks for its answers (names, reals, integers, the final key) until an
// answer stops the run; and the whole-token conversions on the bytes.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz_input.h"
#include "core/dialogue.h"
#include "core/output.h"

namespace {

FILE* null_out() {
    static FILE* f = std::fopen("/dev/null", "w");
    if (!f) std::abort();
    return f;
}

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
        // The answers of a run in the order of the prompt table, each read
        // by its own conversion, then the final key.
        for (const basetrim::prompt& p : basetrim::prompts) {
            switch (p.form) {
                case basetrim::answer_form::name:
                    d.ask_name(p.id);
                    break;
                case basetrim::answer_form::real:
                    d.ask_real(p.id);
                    break;
                case basetrim::answer_form::integer:
                    d.ask_int(p.id);
                    break;
                case basetrim::answer_form::key:
                    // On a terminal the final key comes from the terminal, not from the fuzz bytes.
                    if (!isatty(STDIN_FILENO)) d.read_key();
                    break;
            }
        }
    } catch (const basetrim::run_stop& stop) {
        if (stop.status != 1) std::abort();
    }
    return 0;
}

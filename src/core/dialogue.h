// The console: answers read as whitespace-delimited tokens from standard
// input, and the transcript gathered and written to standard output.
#pragma once

#include <cstdint>
#include <string>

#include "core/output.h"
#include "core/prompts.h"
#include "core/text_in.h"

namespace basetrim {

struct dialogue {
    text_in in;       // standard input
    out_stream out;   // standard output
    out_text con;     // transcript not yet written

    // Attaches standard input and output.
    void attach_std();
    // Writes the gathered transcript and flushes it.
    void flush();

    // Prints the prompt of answer `id` (prompts in core/prompts.h), flushes
    // the transcript so that it shows, and reads the next token. A missing
    // token (input ended) or one that does not convert in whole stops the
    // run, naming the prompt. Answers are asked in the table's order.
    double ask_real(answer_id id);
    int32_t ask_int(answer_id id);
    std::string ask_name(answer_id id);

    // The final key press. On a terminal: one key, without echo and without
    // waiting for Enter. Otherwise the next non-blank character of standard
    // input. Returns the key's code, or 0 when input has ended.
    int read_key();

private:
    std::string token(answer_id id);
    int32_t next_ = 0;  // the answer the table asks next
};

// Conversions of a whole token, as "%lf" and "%ld" would read it; false when
// some character of the token is not part of the number.
bool convert_real(const std::string& tok, double& value);
bool convert_int(const std::string& tok, int64_t& value);

}  // namespace basetrim

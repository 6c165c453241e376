// The report's answers file: parse_answers either fills the whole dialogue
// or throws report_error.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "report/answers_file.h"
#include "report/request.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    basetrim::report::report_request req;
    try {
        basetrim::report::parse_answers(std::string(reinterpret_cast<const char*>(data), size), "answers.txt", req);
        if (req.given.size() != 16 || req.answers_name != "answers.txt") std::abort();
    } catch (const basetrim::report::report_error&) {
    }
    return 0;
}

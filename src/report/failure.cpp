/*
 * Prints the exception currently being handled as one prefixed line on err, by rethrowing it and
 * catching it by kind.
 */
#include "report/failure.h"

#include <exception>
#include <new>

namespace basetrim::report {

void print_failure(std::FILE* err) noexcept {
    try {
        // Needs an active exception, or std::terminate is called; bad_alloc is caught before
        // std::exception, since it derives from it.
        throw;
    } catch (const std::bad_alloc&) {
        std::fputs("basetrim-report: out of memory\n", err);
    } catch (const std::exception& e) {
        std::fprintf(err, "basetrim-report: %s\n", e.what());
    } catch (...) {
        std::fputs("basetrim-report: stopped by an unexpected error\n", err);
    }
}

}  // namespace basetrim::report

#include <cstdio>
#include <exception>

#include "run/driver.h"

int main() {
    // The driver turns every fault of a run into a message and status 1;
    // this catches what escapes even that (its own last writes).
    try {
        return basetrim::run_basetrim(basetrim::default_options());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "basetrim: %s\n", e.what());
    } catch (...) {
        std::fprintf(stderr, "basetrim: an unknown fault ended the run\n");
    }
    return 1;
}

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <string>
#include <system_error>

#include "run/driver.h"

namespace {

// Where README.md is installed, from the program's own place: the
// documentation folder relative to the folder of the program (both from
// the install layout), or "" when the program does not run from an
// installation (a build folder).
std::string installed_readme() {
    std::error_code ec;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return "";
    const std::filesystem::path readme = exe.parent_path() / BASETRIM_DOC_FROM_BIN / "README.md";
    if (!std::filesystem::is_regular_file(readme, ec)) return "";
    return readme.lexically_normal().string();
}

void print_version() {
    const std::string readme = installed_readme();
    std::printf("basetrim %s\n"
                "Removes the zero shift (baseline error) from measured shock accelerometer records.\n"
                "Manual: man basetrim; README: %s\n",
                BASETRIM_VERSION, readme.empty() ? "README.md (installed in share/doc/basetrim)" : readme.c_str());
}

void print_help() {
    std::fputs(
        "Usage: basetrim < ANSWERS > TRANSCRIPT\n"
        "       basetrim --version | --help\n"
        "\n"
        "basetrim removes the zero shift from a shock accelerometer record. It takes no\n"
        "options: it asks for its answers on standard input (the dialogue, one prompt per\n"
        "answer: the record's file name, the four result files, the weights, the number\n"
        "of trials, an arbitrary integer, the two reference coordinates, the maximum\n"
        "exponent, the maximum number of knots and a final key) and writes the\n"
        "transcript to standard output. Answers may be piped from a file.\n"
        "\n"
        "Result files, named by the answers: output file 1 (the baseline), output file 2\n"
        "(the corrected record), SRS output file 3 (the shock response spectrum of the\n"
        "corrected record) and the coefficient file (the baseline's knots); every trial\n"
        "goes to temp_file.out in the working directory.\n"
        "\n"
        "Exit status: the final key's code after a complete run, 1 after a fatal\n"
        "condition. OMP_NUM_THREADS sets the number of threads of the trials.\n"
        "\n"
        "See man basetrim. basetrim-report writes the HTML page of a run;\n"
        "basetrim-batch runs a whole test of many channels.\n",
        stdout);
}

}  // namespace

int main(int argc, char** argv) {
    // Exactly one --version or --help prints and ends; any other arguments
    // are ignored, and the program runs its dialogue.
    const bool version = argc == 2 && std::strcmp(argv[1], "--version") == 0;
    const bool help = argc == 2 && std::strcmp(argv[1], "--help") == 0;
    if (version || help) {
        if (version) print_version();
        else print_help();
        if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
            std::fprintf(stderr, "basetrim: cannot write to standard output: %s\n", std::strerror(errno));
            return 1;
        }
        return 0;
    }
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

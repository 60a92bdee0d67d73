// rivula: runs the flood-routing project in the current folder.
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "platform/records/records.h"

namespace {

constexpr int EXIT_DATA_ERRORS = 1;

void print_help() {
    std::puts("usage: rivula            run the project in the current folder\n"
              "       rivula --version  print the version\n"
              "       rivula --help     print this text\n"
              "The project folder holds CONT.DAT, TOLER.DAT, the grid files and the component files.");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1) {
        if (std::strcmp(argv[1], "--version") == 0) {
            std::printf("rivula %s\n", RIVULA_VERSION);
            return 0;
        }
        print_help();
        return std::strcmp(argv[1], "--help") == 0 ? 0 : EXIT_DATA_ERRORS;
    }
    const auto found = rivula::records::find_file(".", "CONT.DAT");
    if (found.status != rivula::records::Lookup::found) {
        std::fprintf(stderr, "rivula: no project files found: %s\n",
                     found.status == rivula::records::Lookup::ambiguous
                         ? "CONT.DAT exists in more than one letter case"
                         : "CONT.DAT is missing in the current folder");
        return EXIT_DATA_ERRORS;
    }
    std::fprintf(stderr, "rivula: project reading is not built yet\n");
    return EXIT_DATA_ERRORS;
}

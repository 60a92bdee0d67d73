/*
 * Gives a test its own scratch folder, filled by write or copy_fixture and removed with the
 * object, and switches the current folder for a scope. The current folder belongs to the whole
 * process, so a CurrentDir affects all threads until its destructor restores the old one.
 */
#include "testing/project_dir.h"

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <unistd.h>

namespace rivula::testing {

namespace fs = std::filesystem;

ProjectDir::ProjectDir() {
    static std::atomic<int> counter{0};
    const fs::path base = fs::temp_directory_path();
    for (;;) {
        fs::path candidate = base / ("rivula-test-" + std::to_string(::getpid()) + "-" +
                                     std::to_string(counter++));
        // False means the name is already taken, so the loop tries the next number: after
        // rivula-test-4210-0 comes rivula-test-4210-1. Other failures throw and end the loop.
        if (fs::create_directory(candidate)) {
            path_ = candidate;
            return;
        }
    }
}

ProjectDir::~ProjectDir() {
    std::error_code ec;
    // The error code overload keeps a failed removal from throwing out of the destructor.
    fs::remove_all(path_, ec);
}

void ProjectDir::write(std::string_view name, std::string_view text) const {
    std::ofstream out(file(name), std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    if (!out) throw std::runtime_error("cannot write test file " + std::string(name));
}

void ProjectDir::copy_fixture(std::string_view fixture) const {
    fs::copy(fixture_path(fixture), path_, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
}

std::string ProjectDir::read(std::string_view name) const {
    std::ifstream in(file(name), std::ios::binary);
    std::ostringstream text;
    // A missing file yields no characters, so it reads the same as an empty one; exists tells them
    // apart.
    text << in.rdbuf();
    return text.str();
}

bool ProjectDir::exists(std::string_view name) const { return fs::exists(file(name)); }

fs::path fixture_path(std::string_view fixture) {
    const char* root = std::getenv("RIVULA_FIXTURES");
    // The environment variable, when set, wins over the path compiled in.
    fs::path base = root ? fs::path(root) : fs::path(RIVULA_SOURCE_FIXTURES);
    return base / std::string(fixture);
}

CurrentDir::CurrentDir(const fs::path& dir) : previous_(fs::current_path()) { fs::current_path(dir); }
CurrentDir::~CurrentDir() {
    std::error_code ec;
    fs::current_path(previous_, ec);
}

}  // namespace rivula::testing

// Scratch project folders for tests: a fresh temporary folder per test,
// helpers to write input files into it and read output files back.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace rivula::testing {

class ProjectDir {
public:
    ProjectDir();                       // creates a unique empty folder under the system temp folder
    ~ProjectDir();                      // removes it with everything in it
    ProjectDir(const ProjectDir&) = delete;
    ProjectDir& operator=(const ProjectDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path file(std::string_view name) const { return path_ / std::string(name); }

    // Writes text to a file in the folder (bytes as given: CRLF stays CRLF).
    void write(std::string_view name, std::string_view text) const;
    // Copies every file of a fixture folder under tests/fixtures into this folder.
    void copy_fixture(std::string_view fixture) const;
    // Reads a whole file of the folder; empty when it does not exist.
    std::string read(std::string_view name) const;
    bool exists(std::string_view name) const;

private:
    std::filesystem::path path_;
};

// Path of a fixture folder under tests/fixtures.
std::filesystem::path fixture_path(std::string_view fixture);

// Runs the calling test with the current folder set to a folder, restoring it afterwards.
class CurrentDir {
public:
    explicit CurrentDir(const std::filesystem::path& dir);
    ~CurrentDir();
    CurrentDir(const CurrentDir&) = delete;
    CurrentDir& operator=(const CurrentDir&) = delete;

private:
    std::filesystem::path previous_;
};

}  // namespace rivula::testing

// A whole run of a project for the benchmarks: on a fresh copy of the
// project's data files in the temporary folder (the project folder is left
// as it is), with the routines of a real run and a terminal user interface
// whose output is kept.
#pragma once

#include <omp.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>

#include "driver/default_hooks.h"
#include "driver/driver.h"
#include "model/model.h"
#include "platform/ui/headless_ui.h"

namespace rivula::bench {

// A fresh folder `name` in the temporary folder holding the project's data files.
inline std::filesystem::path fresh_project_copy(const std::filesystem::path& project, const std::string& name) {
    namespace fs = std::filesystem;
    const fs::path scratch = fs::temp_directory_path() / name;
    fs::remove_all(scratch);
    fs::create_directories(scratch);
    for (const auto& entry : fs::directory_iterator(project)) {
        const std::string ext = entry.path().extension().string();
        if (entry.is_regular_file() && (ext == ".DAT" || ext == ".dat")) {
            fs::copy_file(entry.path(), scratch / entry.path().filename());
        }
    }
    return scratch;
}

struct WholeRun {
    std::unique_ptr<Model> model;
    int status = -1;
    double wall = 0.0;  // s
    std::string err;    // what the run wrote to its error stream
};

// Runs the project in `dir` on `threads` threads.
inline WholeRun run_whole(const std::filesystem::path& dir, int threads) {
    namespace fs = std::filesystem;
    WholeRun r;
    omp_set_num_threads(threads);
    r.model = std::make_unique<Model>();
    r.model->files = records::UnitTable(dir);
    const fs::path previous = fs::current_path();
    fs::current_path(dir);
    std::ostringstream out, err;
    ui::HeadlessUi ui(out, err);
    driver::DefaultHooks hooks;
    const auto t0 = std::chrono::steady_clock::now();
    r.status = driver::run_model(*r.model, ui, hooks);
    r.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    fs::current_path(previous);
    r.err = err.str();
    return r;
}

}  // namespace rivula::bench

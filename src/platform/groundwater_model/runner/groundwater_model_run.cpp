// Runs a whole groundwater model from its name file (tests and benchmarks).
// Exit status: 0 completed, 1 data error, 2 a step failed to converge. A data
// error is also written to "ERROR.CHK" in the name file's folder.
#include <cstdio>
#include <filesystem>

#include "platform/groundwater_model/groundwater_model.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: groundwater_model_run <name file>\n");
        return 1;
    }
    rivula::groundwater::Model model;
    auto status = model.initialise(argv[1]);
    if (status == rivula::groundwater::Status::ok) status = model.run();
    if (!model.error().empty()) {
        std::fprintf(stderr, "ERROR: %s\n", model.error().c_str());
        std::filesystem::path dir = std::filesystem::path(argv[1]).parent_path();
        rivula::records::RecordFile check;
        if (check.open((dir.empty() ? std::filesystem::path(".") : dir) / "ERROR.CHK", rivula::records::OpenMode::append).ok())
            check.write(" " + model.error());
    }
    model.finish();
    if (status == rivula::groundwater::Status::data_error) return 1;
    if (status == rivula::groundwater::Status::not_converged) {
        std::fprintf(stderr, "the groundwater model failed to meet the solver convergence criteria\n");
        return 2;
    }
    return 0;
}

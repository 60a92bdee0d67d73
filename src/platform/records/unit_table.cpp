// The open files of a run by unit number.
#include "platform/records/records.h"

namespace rivula::records {

namespace fs = std::filesystem;

namespace {

IoResult failure(std::string message) {
    IoResult r;
    r.status = Status::error;
    r.message = std::move(message);
    return r;
}

// The path of a file opened on a unit: an existing file is looked up without
// regard to letter case; other files carry exactly the name given.
IoResult resolve(const fs::path& dir, std::string_view name, OpenMode mode, fs::path& path) {
    if (mode != OpenMode::existing) {
        path = dir / std::string(name);
        return IoResult{};
    }
    const FoundFile found = find_file(dir, name);
    switch (found.status) {
    case Lookup::found:
        path = found.path;
        return IoResult{};
    case Lookup::missing:
        return failure("file not found: " + (dir / std::string(name)).string());
    case Lookup::ambiguous: {
        std::string message = "file name " + std::string(name) + " is ambiguous, the folder holds";
        for (std::size_t i = 0; i < found.matches.size(); ++i)
            message += (i == 0 ? " " : " and ") + found.matches[i].filename().string();
        return failure(message);
    }
    }
    return failure("file not found: " + std::string(name));
}

}  // namespace

UnitTable::UnitTable(fs::path project_dir) : project_dir_(std::move(project_dir)) {}

IoResult UnitTable::open(int unit, std::string_view name, OpenMode mode) {
    close(unit);
    fs::path path;
    IoResult r = resolve(project_dir_, name, mode, path);
    if (!r.ok()) return r;
    RecordFile file;
    r = file.open(path, mode);
    if (!r.ok()) return r;
    text_.insert_or_assign(unit, std::move(file));
    return r;
}

IoResult UnitTable::open_binary(int unit, std::string_view name, OpenMode mode) {
    close(unit);
    fs::path path;
    IoResult r = resolve(project_dir_, name, mode, path);
    if (!r.ok()) return r;
    BinaryFile file;
    r = file.open(path, mode);
    if (!r.ok()) return r;
    binary_.insert_or_assign(unit, std::move(file));
    return r;
}

RecordFile* UnitTable::file(int unit) {
    const auto it = text_.find(unit);
    return it == text_.end() ? nullptr : &it->second;
}

BinaryFile* UnitTable::binary(int unit) {
    const auto it = binary_.find(unit);
    return it == binary_.end() ? nullptr : &it->second;
}

bool UnitTable::is_open(int unit) const { return text_.count(unit) > 0 || binary_.count(unit) > 0; }

IoResult UnitTable::close(int unit, bool remove) {
    IoResult r;
    if (const auto it = text_.find(unit); it != text_.end()) {
        r = it->second.close(remove);
        text_.erase(it);
    }
    if (const auto it = binary_.find(unit); it != binary_.end()) {
        IoResult b = it->second.close(remove);
        if (r.ok()) r = b;
        binary_.erase(it);
    }
    return r;
}

void UnitTable::close_all() {
    for (auto& [unit, file] : text_) file.close();
    for (auto& [unit, file] : binary_) file.close();
    text_.clear();
    binary_.clear();
}

}  // namespace rivula::records

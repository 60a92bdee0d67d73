// The open files of a run by unit number.
#include "platform/records/io_results.h"
#include "platform/records/records.h"

namespace rivula::records {

namespace fs = std::filesystem;

namespace {

using detail::failure;
using detail::NO_SPACE_LIMIT;
using detail::system_message;

// The path of a file opened on a unit: an existing file is looked up without
// regard to letter case; other files carry exactly the name given.
IoResult resolve(const fs::path& dir, std::string_view name, OpenMode mode, fs::path& path) {
    // Only existing files are searched for. An output name is joined to the folder as it stands,
    // and an absolute name replaces the folder altogether.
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
        // Matches are joined by "and": for a.txt with A.txt and a.TXT in the folder, the message
        // ends "the folder holds A.txt and a.TXT".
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
    // Closing comes first, so a failed open leaves the unit empty. A failure of this close is not
    // returned here; it is kept in failure_.
    close(unit);
    held_.erase(unit);
    // The name is stored as given, because release_replacements passes it to open() again to do
    // the postponed truncation.
    if (holding_ && mode == OpenMode::replace) {
        held_.emplace(unit, std::string(name));
        mode = OpenMode::unknown;
    }
    fs::path path;
    IoResult r = resolve(project_dir_, name, mode, path);
    // Only a lookup in existing mode can fail here, so a missing input file is returned to the
    // caller but never becomes the table's sticky failure.
    if (!r.ok()) return r;
    RecordFile file;
    r = file.open(path, mode);
    if (!r.ok()) {
        if (mode != OpenMode::existing) remember(r);  // an output file that cannot be written
        return r;
    }
    apply_limit(name, file);
    text_.insert_or_assign(unit, std::move(file));
    return r;
}

IoResult UnitTable::open_binary(int unit, std::string_view name, OpenMode mode) {
    // The hold is not consulted for binary files. An entry left in held_ for this unit does no
    // harm, since release_replacements looks for the unit in text_.
    close(unit);
    fs::path path;
    IoResult r = resolve(project_dir_, name, mode, path);
    if (!r.ok()) return r;
    BinaryFile file;
    r = file.open(path, mode);
    if (!r.ok()) {
        if (mode != OpenMode::existing) remember(r);
        return r;
    }
    apply_limit(name, file);
    binary_.insert_or_assign(unit, std::move(file));
    return r;
}

void UnitTable::remember(const IoResult& r) {
    if (failure_.ok() && !r.ok()) failure_ = r;
}

void UnitTable::remember_file(const std::string& failure) {
    if (failure_.ok() && !failure.empty()) {
        failure_.status = Status::error;
        failure_.message = failure;
    }
}

template <class File>
void UnitTable::apply_limit(std::string_view name, File& file) const {
    // The name must match exactly, letter case included. Each opening sets the full limit again.
    if (const auto it = space_limits_.find(name); it != space_limits_.end()) file.limit_space_for_testing(it->second);
}

void UnitTable::limit_space_for_testing(std::string name, std::uint64_t bytes) {
    space_limits_.insert_or_assign(std::move(name), bytes);
}

IoResult UnitTable::flush_all() {
    for (auto& [unit, file] : text_) remember(file.flush());
    for (auto& [unit, file] : binary_) remember_file(file.write_failure());
    return write_failure();
}

IoResult UnitTable::write_failure() const {
    // A remembered failure wins over those of files still open, which are only looked up here and
    // not stored.
    if (!failure_.ok()) return failure_;
    // Failures of files still open, in unit order.
    for (const auto& [unit, file] : text_) {
        if (!file.write_failure().empty()) return failure(file.write_failure());
    }
    for (const auto& [unit, file] : binary_) {
        if (!file.write_failure().empty()) return failure(file.write_failure());
    }
    return IoResult{};
}

RecordFile* UnitTable::file(int unit) {
    // The pointer stays valid while other units are opened or closed, but dangles once this unit
    // is closed or opened again.
    const auto it = text_.find(unit);
    return it == text_.end() ? nullptr : &it->second;
}

BinaryFile* UnitTable::binary(int unit) {
    const auto it = binary_.find(unit);
    return it == binary_.end() ? nullptr : &it->second;
}

bool UnitTable::is_open(int unit) const { return text_.count(unit) > 0 || binary_.count(unit) > 0; }

// The entry is erased even when closing fails, so the failure survives only in the result and in
// failure_. A unit with nothing open gives ok.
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
    remember(r);
    return r;
}

void UnitTable::hold_replacements() { holding_ = true; }

IoResult UnitTable::release_replacements() {
    // The flag must drop before the loop, or open() would turn each replace back into unknown and
    // hold it again.
    holding_ = false;
    IoResult r;
    std::map<int, std::string> held;
    // The loop runs over a swapped-out copy because open() erases the unit from held_, which would
    // invalidate the iterator.
    held.swap(held_);
    for (const auto& [unit, name] : held) {
        const auto it = text_.find(unit);
        if (it == text_.end() || !it->second.holds_old_content()) continue;  // closed, or written since
        const IoResult opened = open(unit, name, OpenMode::replace);
        // The first failure is returned, but the remaining units are still emptied.
        if (r.ok()) r = opened;
    }
    return r;
}

IoResult UnitTable::close_all() {
    // Each file is closed explicitly before the maps are cleared, since a destructor could not
    // report a failure. Failures from earlier in the run are returned too.
    for (auto& [unit, file] : text_) remember(file.close());
    for (auto& [unit, file] : binary_) remember(file.close());
    text_.clear();
    binary_.clear();
    return write_failure();
}

}  // namespace rivula::records

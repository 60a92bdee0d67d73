// The restart snapshot as one unit.
//
// The snapshot files are written under temporary names and then renamed one by
// one over the previous snapshot; a stop between two renames (a kill, a power
// cut) would leave the files of two output intervals side by side. So every
// snapshot is described by a small text file of its own, "SNAPSHOTSET.OUT",
// renamed into place after all the files it describes:
//
//   line 1:    TIME of the snapshot (hours) and its number (1 for the first
//              snapshot of a run, counted on through continued runs)
//   each file: its name, its size in bytes and a 64-bit digest of its bytes
//              (16 hexadecimal digits)
//
// The snapshot files themselves keep their record layouts exactly (readers
// and the pre-processor read them record by record up to their ends, so no
// record could be added to them). A set whose files do not match the
// description is refused before the run opens any result file, naming the
// files that do not belong. A snapshot without "SNAPSHOTSET.OUT" (written
// before it existed) is accepted as it stands.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace rivula::output {

inline constexpr const char* SNAPSHOT_SET_FILE = "SNAPSHOTSET.OUT";

struct SnapshotMember {
    std::string name;          // file name in the project folder
    std::uint64_t bytes = 0;   // size of the file
    std::uint64_t digest = 0;  // digest of its bytes (file_digest)
};

struct SnapshotSet {
    double time = 0.0;      // TIME of the snapshot, hours
    long number = 0;        // snapshot number
    std::vector<SnapshotMember> members;
};

// Size and digest of a file's bytes. Empty on success, else the reason.
std::string file_digest(const std::filesystem::path& path, std::uint64_t& bytes, std::uint64_t& digest);

// Writes the description of a set to `path` (written over). Empty on success.
std::string write_snapshot_set(const std::filesystem::path& path, const SnapshotSet& set);

// Reads "SNAPSHOTSET.OUT" of a folder: nullopt without an error when the
// folder has none; `error` says why a file present cannot be read.
std::optional<SnapshotSet> read_snapshot_set(const std::filesystem::path& dir, std::string& error);

// Checks the snapshot in a folder before a continued run touches anything: the
// description (when present) against its files, and the record framing of every
// file it lists (or, without one, of the snapshot files present). Fills `number`
// with the snapshot number (0 without a description). Empty when the snapshot
// is whole, else the reason, naming the files.
std::string snapshot_set_fault(const std::filesystem::path& dir, long& number);

}  // namespace rivula::output

// The description of the restart snapshot and its check.
#include "output/snapshot_set.h"

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

#include "output/binaryout.h"
#include "platform/records/records.h"

namespace rivula::output {

namespace {

namespace fs = std::filesystem;

// The multiple of 8 matters: mix pads a short last word with zeros, which must happen only at the
// end of a file and not between two blocks.
constexpr std::size_t DIGEST_BLOCK_BYTES = 1 << 20;  // a multiple of 8
// Seed and prime are the standard 64-bit FNV constants. Changing either makes the digests in
// existing descriptions fail to match.
constexpr std::uint64_t DIGEST_SEED = 0xcbf29ce484222325ULL;
constexpr std::uint64_t DIGEST_PRIME = 0x100000001b3ULL;

// The snapshot files a folder may hold, for a snapshot without a description.
constexpr const char* KNOWN_FILES[] = {VOLUMEBINARY_FILE, FPLAINBINARY_FILE, CROSSBINARY_FILE, "LEVEEBINARY.OUT"};

// FNV-1a over 8-byte little-endian words (the last word padded with zeros),
// then the byte count: fast enough for a snapshot of millions of cells, and
// any damaged or exchanged byte changes it.
std::uint64_t mix(std::uint64_t h, const unsigned char* p, std::size_t n) {
    for (std::size_t i = 0; i < n; i += 8) {
        std::uint64_t word = 0;
        const std::size_t k = std::min<std::size_t>(8, n - i);
        // Shifting byte by byte gives the same word on any machine: the bytes 01 02 become 0x0201
        // whatever the host's byte order.
        for (std::size_t j = 0; j < k; ++j) word |= static_cast<std::uint64_t>(p[i + j]) << (8 * j);
        // The product wraps modulo 2^64, which is defined for unsigned integers and part of the
        // hash.
        h = (h ^ word) * DIGEST_PRIME;
    }
    return h;
}

// Every record of a snapshot file can be read (markers match, nothing cut short).
std::string framing_fault(const fs::path& path) {
    records::BinaryFile file;
    if (const auto r = file.open(path, records::OpenMode::existing); !r.ok()) return r.message;
    std::vector<std::byte> data;
    for (;;) {
        // The contents are dropped; reading up to a clean end of file is the whole test, and the
        // buffer is reused between records.
        const records::IoResult r = file.read_record(data);
        if (r.eof()) return {};
        if (!r.ok()) return r.message;
    }
}

std::string join(const std::vector<std::string>& names) {
    std::string text;
    for (std::size_t i = 0; i < names.size(); ++i) text += (i == 0 ? "" : ", ") + names[i];
    return text;
}

}  // namespace

// On failure `digest` is left untouched and `bytes` may hold a partial count, so neither may be
// used unless the returned text is empty.
std::string file_digest(const fs::path& path, std::uint64_t& bytes, std::uint64_t& digest) {
    const int in = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return "cannot read " + path.string() + ": " + std::strerror(errno);
    // Uninitialised: only the bytes read are hashed (a zeroed megabyte for each
    // file of each snapshot was most of the time a snapshot took).
    const auto block = std::make_unique_for_overwrite<unsigned char[]>(DIGEST_BLOCK_BYTES);
    std::uint64_t h = DIGEST_SEED;
    bytes = 0;
    std::size_t filled = 0;  // blocks are hashed whole, so the words do not depend on read sizes
    for (;;) {
        // A read may deliver less than asked for, so the next one continues behind the bytes
        // already in the block.
        const ssize_t n = ::read(in, block.get() + filled, DIGEST_BLOCK_BYTES - filled);
        if (n < 0) {
            // A signal interrupted the call before any byte was read; trying again loses nothing.
            if (errno == EINTR) continue;
            const std::string why = "cannot read " + path.string() + ": " + std::strerror(errno);
            ::close(in);
            return why;
        }
        filled += static_cast<std::size_t>(n);
        bytes += static_cast<std::uint64_t>(n);
        // Hashes a full block, or the rest at the end of the file. A file of one block plus 3
        // bytes gives one full block and then a single padded word; after an exact block the rest
        // is empty and mix returns h unchanged.
        if (n == 0 || filled == DIGEST_BLOCK_BYTES) {
            h = mix(h, block.get(), filled);
            filled = 0;
        }
        if (n == 0) break;
    }
    ::close(in);
    // The byte count separates files that padding makes equal: a file with the single byte 61 and
    // one with 61 00 give the same word, but the counts 1 and 2.
    digest = (h ^ bytes) * DIGEST_PRIME;
    return {};
}

std::string write_snapshot_set(const fs::path& path, const SnapshotSet& set) {
    records::RecordFile file;
    if (const auto r = file.open(path, records::OpenMode::replace); !r.ok()) return r.message;
    char line[128];
    // Seventeen significant digits let the time be read back as exactly the same double.
    std::snprintf(line, sizeof line, " %.17g %ld", set.time, set.number);
    file.write(line);
    for (const SnapshotMember& m : set.members) {
        std::snprintf(line, sizeof line, " %" PRIu64 " %016" PRIX64 " ", m.bytes, m.digest);
        // Name, size and digest are separated by blanks and read back with %s, so a file name must
        // not contain a blank.
        file.write(m.name + line);
    }
    // Success is reported only after the file has been closed without an error.
    const auto r = file.close();
    return r.ok() ? std::string() : r.message;
}

std::optional<SnapshotSet> read_snapshot_set(const fs::path& dir, std::string& error) {
    const records::FoundFile found = records::find_file(dir, SNAPSHOT_SET_FILE);
    if (found.status == records::Lookup::missing) return std::nullopt;
    // `error` is set here but never cleared, so the caller has to pass in an empty string to tell
    // a missing description from a bad one.
    const auto bad = [&error](std::string why) {
        error = std::string(SNAPSHOT_SET_FILE) + ": " + std::move(why);
        return std::optional<SnapshotSet>{};
    };
    if (found.status == records::Lookup::ambiguous) return bad("it exists in more than one letter case");
    records::RecordFile file;
    if (const auto r = file.open(found.path, records::OpenMode::existing); !r.ok()) return bad(r.message);
    SnapshotSet set;
    std::string line;
    if (!file.read_line(line).ok() || std::sscanf(line.c_str(), "%lf %ld", &set.time, &set.number) != 2)
        return bad("its first line does not hold the time and number of the snapshot");
    while (file.read_line(line).ok()) {
        if (records::trim_right(line).empty()) continue;
        // Room for the 255 characters the scan admits plus the closing zero.
        char name[256] = {};
        SnapshotMember m;
        if (std::sscanf(line.c_str(), "%255s %" SCNu64 " %" SCNx64, name, &m.bytes, &m.digest) != 3)
            return bad("line \"" + records::printable(line) + "\" does not describe a snapshot file");
        m.name = name;
        set.members.push_back(std::move(m));
    }
    return set;
}

std::string snapshot_set_fault(const fs::path& dir, long& number) {
    number = 0;
    std::string error;
    const std::optional<SnapshotSet> set = read_snapshot_set(dir, error);
    // This has to come before the test of `set`, which is also empty when the description exists
    // but cannot be read.
    if (!error.empty()) return error;
    std::vector<std::string> names;
    if (set) {
        number = set->number;
        std::vector<std::string> strangers;
        // Goes through all members instead of stopping at the first mismatch, so that the message
        // can name each file that does not belong.
        for (const SnapshotMember& m : set->members) {
            names.push_back(m.name);
            std::uint64_t bytes = 0;
            std::uint64_t digest = 0;
            // A file that is missing or cannot be read counts as a stranger, just like one with
            // another size or digest.
            if (!file_digest(dir / m.name, bytes, digest).empty() || bytes != m.bytes || digest != m.digest)
                strangers.push_back(m.name);
        }
        if (!strangers.empty()) {
            char when[96];
            std::snprintf(when, sizeof when, "time %.3f hrs, snapshot %ld", set->time, set->number);
            return "the snapshot files do not belong together: " + join(strangers) + " " +
                   (strangers.size() == 1 ? "is" : "are") + " not of the snapshot that " + SNAPSHOT_SET_FILE +
                   " describes (" + when + "); its writing was interrupted";
        }
    } else {
        for (const char* name : KNOWN_FILES) {
            const records::FoundFile f = records::find_file(dir, name);
            // Takes the name as it is spelled on disk, which may differ in letter case from the
            // name searched for.
            if (f.status == records::Lookup::found) names.push_back(f.path.filename().string());
        }
    }
    for (const std::string& name : names) {
        // Matching digests show only that these are the described files, not that their records
        // can be read, so the framing is checked as well. The first fault found ends the check.
        if (std::string why = framing_fault(dir / name); !why.empty()) return name + ": " + why;
    }
    return {};
}

}  // namespace rivula::output

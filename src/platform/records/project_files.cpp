// Project-folder services: case-insensitive lookup, atomic replacement,
// paths read from project files.
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <system_error>

#include "platform/records/records.h"

namespace rivula::records {

namespace fs = std::filesystem;

namespace {

// Finds files by name whatever their letter case, renames a finished copy over its target, and
// cleans up text taken from project files or shown in messages. Lookup tries the exact name first
// and scans the folder only when that fails. The functions keep no state, and failures come back
// in results.
bool same_ignoring_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

}  // namespace

// An exact match wins even when other spellings exist, and matches then stays empty. Otherwise one
// match is found and several are ambiguous, with all of them listed.
FoundFile find_file(const fs::path& dir, std::string_view name) {
    FoundFile result;
    std::error_code ec;
    // Any entry of the name counts, a folder too: opening it then fails with a
    // message naming it, instead of the file being taken for absent.
    const fs::path exact = dir / std::string(name);
    if (fs::exists(exact, ec)) {
        result.status = Lookup::found;
        result.path = exact;
        return result;
    }
    // The error_code forms keep an unreadable folder from throwing; the scan just ends.
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        if (same_ignoring_case(it->path().filename().string(), name)) result.matches.push_back(it->path());
    }
    // Folder order is unspecified, so sorting keeps the list the same from run to run.
    std::sort(result.matches.begin(), result.matches.end());
    if (result.matches.size() == 1) {
        result.status = Lookup::found;
        result.path = result.matches.front();
    } else if (result.matches.size() > 1) {
        result.status = Lookup::ambiguous;
    }
    return result;
}

// An ambiguous name counts as not existing here.
bool file_exists(const fs::path& dir, std::string_view name) {
    return find_file(dir, name).status == Lookup::found;
}

// POSIX rename swaps the target in one step, but only within one file system; on failure the old
// target stays.
IoResult replace_file(const fs::path& new_copy, const fs::path& target) {
    IoResult r;
    if (std::rename(new_copy.c_str(), target.c_str()) != 0) {
        r.status = Status::error;
        r.message = "cannot rename " + new_copy.string() + " to " + target.string() + ": " + std::strerror(errno);
    }
    return r;
}

// "..\In\a.dat" becomes "../In/a.dat", while a path with a drive letter gives nullopt. Blank text
// gives an empty string, not nullopt.
std::optional<std::string> project_path(std::string_view text) {
    std::string s(trim_right(text));
    const auto first = s.find_first_not_of(' ');
    s = first == std::string::npos ? std::string() : s.substr(first);
    if (s.size() >= 2 && std::isalpha(static_cast<unsigned char>(s[0])) && s[1] == ':') return std::nullopt;
    std::replace(s.begin(), s.end(), '\\', '/');
    return s;
}

std::string printable(std::string_view token, std::size_t limit) {
    static constexpr char HEX[] = "0123456789ABCDEF";
    std::string out;
    for (std::size_t i = 0; i < token.size(); ++i) {
        // Tested before each byte, so an escape may overrun the limit: "ab", a tab and "c" with
        // limit 3 give "ab\x09...".
        if (out.size() >= limit) {
            out += "...";
            break;
        }
        const auto c = static_cast<unsigned char>(token[i]);
        if (c >= 0x20 && c < 0x7f) {
            out += static_cast<char>(c);
        } else {
            out += "\\x";
            out += HEX[c >> 4];
            out += HEX[c & 0xf];
        }
    }
    return out;
}

// Returns a view into the caller's text, which must outlive it.
std::string_view trim_right(std::string_view s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\0')) s.remove_suffix(1);
    return s;
}

std::string upper(std::string_view s) {
    std::string out(s);
    // The cast matters because toupper is undefined for negative char values.
    for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

}  // namespace rivula::records

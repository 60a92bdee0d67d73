// Results of the record layer's file operations, shared by its text files,
// unformatted files and unit table (internal to the record layer).
#pragma once

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>

#include "platform/records/records.h"

namespace rivula::records::detail {

// Bytes a file may still write before its test seam reports a full disk: no limit.
inline constexpr std::uint64_t NO_SPACE_LIMIT = ~std::uint64_t{0};

inline IoResult failure(std::string message) {
    IoResult r;
    r.status = Status::error;
    r.message = std::move(message);
    return r;
}

// "cannot <what> <path>: <system reason>", from errno as the failed call left it.
inline std::string system_message(const std::filesystem::path& path, const char* what) {
    return std::string("cannot ") + what + " " + path.string() + ": " + std::strerror(errno);
}

}  // namespace rivula::records::detail

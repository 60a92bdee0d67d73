// Atomic rewrite of the control and tolerance files.
#include "input/rewrite.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <sys/stat.h>
#include <system_error>

namespace rivula::input {

namespace {

// Built once, on the first call, and reused after that. The first and last A fields take the file
// name and the value that changed, in the order rewrite_input_file passes them.
const records::Layout& kept_layout() {
    static const records::Layout layout(
        R"(( / 2X "WARNING: " A " IS NOT REWRITTEN. THE VALUE OF " A " WOULD CHANGE IN THE FIXED LAYOUT OF THE REWRITTEN FILE;" / )"
        R"(2X "THE FILE IS KEPT AS IT IS AND THE VALUES READ ARE USED." ))");
    return layout;
}

const records::Layout& rename_failed_layout() {
    static const records::Layout layout(
        R"(( / 2X "WARNING: " A " IS NOT REWRITTEN, ITS NEW COPY CANNOT BE PUT IN PLACE: " A / )"
        R"(2X "THE FILE IS KEPT AS IT IS AND THE VALUES READ ARE USED." ))");
    return layout;
}

// Gives the new copy the permission bits of the file it replaces. A file
// without any write permission is protected by its owner: it is not replaced.
// The reason it is kept, or empty.
std::string keep_permissions(const std::filesystem::path& copy, const std::filesystem::path& target) {
    struct stat st {};
    // A target that cannot be examined gives no reason to keep it: the empty answer lets the
    // caller go on to replace_file.
    if (::stat(target.c_str(), &st) != 0) return {};
    // A rename needs write access to the directory, not to the file, so a read-only file would be
    // replaced without this test. One write bit of the three is enough to pass: mode 0444 is kept,
    // 0664 is replaced.
    if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) return "the file is read-only";
    // The mask drops the file-type bits of st_mode. The mode is set on the copy before the rename,
    // so the file never appears under its final name with other permissions.
    if (::chmod(copy.c_str(), st.st_mode & 07777) != 0)
        return "cannot set the permissions of " + copy.string() + ": " + std::strerror(errno);
    return {};
}

void forget_unit(Model& m, int unit) {
    // Units closed here must leave the list of files that are closed at the end of reading. A unit
    // that is not listed changes nothing.
    auto& units = m.input.reading_units;
    units.erase(std::remove(units.begin(), units.end(), unit), units.end());
}

}  // namespace

Flow rewrite_input_file(Model& m, int input_unit, int copy_unit, std::string_view name,
                        const std::vector<EchoLine>& lines, std::string_view code) {
    auto& chk = m.input.check;
    auto* in = m.files.file(input_unit);
    auto* copy_file = m.files.file(copy_unit);
    if (in == nullptr || copy_file == nullptr) return Flow::go_on;
    // Both paths are taken while the units are still open; the file pointers are not used after
    // the closes below.
    const std::filesystem::path target = in->path();
    const std::filesystem::path copy = copy_file->path();
    m.files.close(input_unit);
    const auto closed = m.files.close(copy_unit);
    forget_unit(m, input_unit);
    forget_unit(m, copy_unit);

    // The copy is read back only after a close that succeeded, since a failed close may have lost
    // its last lines. In that case "the file" takes the place of the value's name in the warning.
    std::string changed = closed.ok() ? check_echo(copy, lines) : std::string("the file");
    std::string failure;
    if (changed.empty()) {
        failure = keep_permissions(copy, target);
        if (failure.empty()) {
            const auto r = records::replace_file(copy, target);
            if (r.ok()) return Flow::go_on;
            failure = r.message;
        }
    }
    // The error_code form does not throw, and a copy that cannot be deleted does not change the
    // outcome. After a successful replace_file this point is not reached.
    std::error_code ec;
    std::filesystem::remove(copy, ec);
    Flow flow;
    if (!changed.empty()) {
        const std::string text = "Warning. " + std::string(name) + " is not rewritten: the value of " + changed +
                                 " would change in its fixed layout";
        flow = chk.error(Severity::warning, kept_layout(), {records::Value(name), records::Value(std::string_view(changed))},
                         DebugNote{1, code, text, true});
    } else {
        const std::string text = "Warning. " + std::string(name) + " is not rewritten: " + failure;
        flow = chk.error(Severity::warning, rename_failed_layout(),
                         {records::Value(name), records::Value(std::string_view(failure))}, DebugNote{1, code, text, true});
    }
    if (!chk.check_mode()) m.input.warn(INPUT_REVIEW_WARNINGS);
    return flow;
}

}  // namespace rivula::input

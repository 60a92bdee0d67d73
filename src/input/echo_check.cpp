// Read-back check of the rewritten control and tolerance files.
#include "input/echo_check.h"

#include <cmath>

namespace rivula::input {

// The bound is widened, not the value narrowed: 0.1f widens to slightly more than 0.1, so a double
// 0.1 is below it. At the bound itself only at_most holds.
bool Threshold::holds(double value) const {
    const double b = static_cast<double>(bound);
    switch (test) {
        case Test::at_most: return value <= b;
        case Test::below: return value < b;
        case Test::above: return value > b;
        case Test::abs_above: return std::fabs(value) > b;
    }
    return false;
}

namespace {

double as_double(const std::variant<int, float, double>& v) {
    return std::visit([](auto x) { return static_cast<double>(x); }, v);
}

}  // namespace

std::string check_echo(const std::filesystem::path& copy, const std::vector<EchoLine>& lines) {
    records::RecordFile file;
    // With no copy to read, the first field of the first line is named, or "the file" when there
    // is none.
    if (!file.open(copy, records::OpenMode::existing).ok()) {
        return lines.empty() || lines.front().fields.empty() ? std::string("the file")
                                                             : std::string(lines.front().fields.front().name);
    }
    for (const EchoLine& line : lines) {
        std::vector<std::variant<int, float, double>> back;
        back.reserve(line.fields.size());
        // Copying the original values gives each slot the type to read; the items then refer to
        // these slots, so back must not grow afterwards.
        for (const EchoField& f : line.fields) back.push_back(f.value);
        std::string tag;
        std::vector<records::Item> items;
        if (line.tagged) items.push_back(records::text(tag, 1));
        for (auto& v : back) {
            std::visit([&items](auto& x) { items.emplace_back(x); }, v);
        }
        const records::IoResult r = file.read(std::span<const records::Item>(items));
        const bool stars = line.text.find('*') != std::string::npos;
        for (std::size_t i = 0; i < line.fields.size(); ++i) {
            const EchoField& f = line.fields[i];
            // Item numbers start at 1 and a tag takes the first, so field 0 of a tagged line is
            // item 2.
            const int item = static_cast<int>(i) + 1 + (line.tagged ? 1 : 0);
            // Fields before the failing item are still compared; item 0 blames the first field.
            if (!r.ok() && (r.item == 0 || r.item <= item)) return std::string(f.name);
            const double read = as_double(f.value);
            // Here written is the value that came back from the copy.
            const double written = as_double(back[i]);
            if (read != 0.0 && written == 0.0) return std::string(f.name);
            // For a below test at 0.5, 0.49996 written as 0.5000 flips the answer and fails.
            for (const Threshold& t : f.thresholds) {
                if (t.holds(read) != t.holds(written)) return std::string(f.name);
            }
        }
        // No single field could be blamed, so the name is generic.
        if (stars || !r.ok()) return "a value";
    }
    return {};
}

}  // namespace rivula::input

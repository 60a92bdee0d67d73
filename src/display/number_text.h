// Numbers turned into the fixed-width texts the display draws, through the
// fixed-layout writer: one value under a layout such as "(F8.2)" or "(I5)".
#pragma once

#include <string>

#include "platform/records/records.h"

namespace rivula::display {

inline std::string number_text(const records::Layout& layout, records::Value value) {
    std::string s = layout.format({value});
    while (!s.empty() && s.back() == '\n') s.pop_back();
    return s;
}

}  // namespace rivula::display

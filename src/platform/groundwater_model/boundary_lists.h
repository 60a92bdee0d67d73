// The built-in list packages CHD, WEL, GHB and DRN.
#pragma once

#include <memory>
#include <string_view>

#include "platform/groundwater_model/groundwater_model.h"

namespace rivula::groundwater {

// A new package for the name-file type, or nullptr for another type.
std::unique_ptr<Package> make_list_package(std::string_view type);

}  // namespace rivula::groundwater

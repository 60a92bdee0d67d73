// The hooks of the verification runs: the sources and sinks of the floodplain
// on `Base`, for projects that use nothing else.
#pragma once

#include <string>

#include "driver/source_hooks.h"

namespace rivula::testing {

template <class Base>
class FloodHooks : public driver::SourceSinkHooks<Base> {
public:
    std::string unsupported_component(const Model&) override { return {}; }
};

}  // namespace rivula::testing

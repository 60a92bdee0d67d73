// Canvas pictures as PNG files: an 8-bit palette image with the display
// palette, written with libpng under a temporary name and renamed over the
// target, so that a viewer never sees half a file.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/canvas.h"

namespace rivula::ui {

// Writes the canvas to `path`; false (and no file left behind) when it failed.
bool write_png(const Canvas& canvas, const std::string& path);

// A PNG read back: its size and colour numbers, row 0 at the top.
struct PngImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> indices;
    std::vector<Rgb> palette;
};

// Reads an 8-bit palette PNG; nothing when the file is not one.
std::optional<PngImage> read_png(const std::string& path);

}  // namespace rivula::ui

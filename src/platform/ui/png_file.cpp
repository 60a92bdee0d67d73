#include "platform/ui/png_file.h"

#include <png.h>

#include <cstdio>
#include <filesystem>
#include <system_error>

namespace rivula::ui {

namespace {

// libpng reports errors by a long jump: the functions that call it hold no
// object with a destructor between setjmp and the calls.
bool write_rows(std::FILE* f, const Canvas& canvas, const std::vector<png_color>& colours,
                const std::vector<png_bytep>& rows) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (png == nullptr) return false;
    png_infop info = png_create_info_struct(png);
    if (info == nullptr || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, f);
    // A fast deflate level: the palette picture is small at any level.
    png_set_compression_level(png, 1);
    png_set_IHDR(png, info, static_cast<png_uint_32>(canvas.width()), static_cast<png_uint_32>(canvas.height()), 8,
                 PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_PLTE(png, info, colours.data(), static_cast<int>(colours.size()));
    png_write_info(png, info);
    png_write_image(png, const_cast<png_bytepp>(rows.data()));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace

bool write_png(const Canvas& canvas, const std::string& path) {
    if (canvas.width() <= 0 || canvas.height() <= 0) return false;
    std::vector<png_color> colours;
    for (const Rgb& c : display_palette()) colours.push_back(png_color{c.r, c.g, c.b});
    std::vector<png_bytep> rows(static_cast<std::size_t>(canvas.height()));
    auto* base = const_cast<std::uint8_t*>(canvas.pixels().data());
    for (std::size_t r = 0; r < rows.size(); ++r) rows[r] = base + r * static_cast<std::size_t>(canvas.width());

    const std::string temp = path + ".tmp";
    std::FILE* f = std::fopen(temp.c_str(), "wb");
    if (f == nullptr) return false;
    const bool written = write_rows(f, canvas, colours, rows);
    const bool closed = std::fclose(f) == 0;
    std::error_code ec;
    if (written && closed) {
        std::filesystem::rename(temp, path, ec);
        if (!ec) return true;
    }
    std::filesystem::remove(temp, ec);
    return false;
}

namespace {

bool read_rows(std::FILE* f, PngImage& image) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (png == nullptr) return false;
    png_infop info = png_create_info_struct(png);
    if (info == nullptr || setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_init_io(png, f);
    png_read_info(png, info);
    if (png_get_color_type(png, info) != PNG_COLOR_TYPE_PALETTE || png_get_bit_depth(png, info) != 8) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    image.width = static_cast<int>(png_get_image_width(png, info));
    image.height = static_cast<int>(png_get_image_height(png, info));
    png_colorp colours = nullptr;
    int count = 0;
    png_get_PLTE(png, info, &colours, &count);
    for (int i = 0; i < count; ++i) image.palette.push_back(Rgb{colours[i].red, colours[i].green, colours[i].blue});
    image.indices.assign(static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height), 0);
    for (int r = 0; r < image.height; ++r)
        png_read_row(png, image.indices.data() + static_cast<std::size_t>(r) * static_cast<std::size_t>(image.width),
                     nullptr);
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

}  // namespace

std::optional<PngImage> read_png(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) return std::nullopt;
    PngImage image;
    const bool ok = read_rows(f, image);
    std::fclose(f);
    if (!ok) return std::nullopt;
    return image;
}

}  // namespace rivula::ui

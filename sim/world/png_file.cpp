/*
 * Writes a packed RGB buffer to disk through libpng, one row at a time. The file handle and the
 * libpng structs are released by hand on each exit after they exist, because libpng reports errors
 * by a long jump and not by return values.
 */
#include "world/png_file.h"

#include <png.h>

#include <cstdio>

int SIMPNG_WriteRgb(const char* path, const std::vector<uint8_t>& pixels, int width, int height,
                    std::string* error) {
    FILE* file = std::fopen(path, "wb");
    if (!file) {
        *error = std::string(path) + ": cannot create";
        return -1;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info) {
        png_destroy_write_struct(&png, nullptr);
        std::fclose(file);
        *error = "cannot set up the PNG writer";
        return -1;
    }
    // An error in a later libpng call jumps back here with a nonzero value, so this one branch
    // cleans up for all of them.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        *error = std::string(path) + ": writing the PNG failed";
        return -1;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y) {
        // The cast keeps the byte offset out of int arithmetic; at width 640, row 2 starts at byte
        // 3840.
        png_write_row(png, const_cast<png_bytep>(&pixels[static_cast<size_t>(y) * width * 3]));
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // Closing flushes what stdio still buffers, so a full disk may show only here.
    if (std::fclose(file) != 0) {
        *error = std::string(path) + ": closing failed";
        return -1;
    }
    return 0;
}

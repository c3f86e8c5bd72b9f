#pragma once
// Writes an RGB image (rows from the top, 3 bytes a pixel) as a PNG file.
#include <cstdint>
#include <string>
#include <vector>

// 0, or -1 with a reason in *error.
int SIMPNG_WriteRgb(const char* path, const std::vector<uint8_t>& pixels, int width, int height,
                    std::string* error);

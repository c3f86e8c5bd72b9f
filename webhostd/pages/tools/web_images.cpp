// Build-time drawing of the pages' images: small icons as PNG, the busy indicator as an animated
// GIF, the site icon as ICO, and the two plain backgrounds of the jQuery UI theme that Debian's
// theme package does not carry.
#include <zlib.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

// Channels run from 0 to 1. A layer's colour is kept unmultiplied, while Paint's running sample
// holds r, g and b already multiplied by alpha.
struct Rgba {
    double r, g, b, a;
};

// Coverage of a shape at a point: true inside.
using Shape = std::function<bool(double x, double y)>;

struct Layer {
    Shape shape;
    Rgba colour;
};

// Four bytes a pixel, R, G, B, A, rows from the top: pixel (px, py) starts at (py * width + px) *
// 4. Colour is not multiplied by alpha.
struct Image {
    int width, height;
    std::vector<uint8_t> rgba;
};

Shape Disc(double cx, double cy, double r) {
    return [=](double x, double y) { return std::hypot(x - cx, y - cy) <= r; };
}

// The width is split evenly about r: Ring(13, 13, 8, 4) covers distances 6 to 10 from the centre.
Shape Ring(double cx, double cy, double r, double width) {
    return [=](double x, double y) { return std::fabs(std::hypot(x - cx, y - cy) - r) <= width / 2; };
}

// A thick line with round ends. The two end points must differ, or the division by the squared
// length is 0 / 0.
Shape Segment(double x0, double y0, double x1, double y1, double width) {
    return [=](double x, double y) {
        const double dx = x1 - x0, dy = y1 - y0;
        // Position of the nearest point along the line, 0 at the first end and 1 at the second.
        // Clamping it makes points beyond an end measure to that end, which rounds the caps.
        double t = ((x - x0) * dx + (y - y0) * dy) / (dx * dx + dy * dy);
        t = t < 0 ? 0 : (t > 1 ? 1 : t);
        return std::hypot(x - (x0 + t * dx), y - (y0 + t * dy)) <= width / 2;
    };
}

Shape Box(double x0, double y0, double x1, double y1) {
    return [=](double x, double y) { return x >= x0 && x <= x1 && y >= y0 && y <= y1; };
}

// A point is inside when it lies on the same side of all three edges. Both signs are accepted, so
// the corners may be given in either turning direction; a point on an edge counts as inside.
Shape Triangle(double ax, double ay, double bx, double by, double cx, double cy) {
    return [=](double x, double y) {
        auto side = [](double px, double py, double qx, double qy, double x, double y) {
            return (qx - px) * (y - py) - (qy - py) * (x - px);
        };
        const double s1 = side(ax, ay, bx, by, x, y), s2 = side(bx, by, cx, cy, x, y),
                     s3 = side(cx, cy, ax, ay, x, y);
        return (s1 >= 0 && s2 >= 0 && s3 >= 0) || (s1 <= 0 && s2 <= 0 && s3 <= 0);
    };
}

// Splits 0xRRGGBB into channels from 0 to 1.
Rgba Hex(uint32_t rgb, double alpha = 1.0) {
    return {((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0, (rgb & 0xFF) / 255.0, alpha};
}

// Layers painted in order over a transparent ground, 4 x 4 samples a pixel.
Image Paint(int width, int height, const std::vector<Layer>& layers) {
    Image image{width, height, std::vector<uint8_t>(width * height * 4)};
    for (int py = 0; py < height; ++py) {
        for (int px = 0; px < width; ++px) {
            double r = 0, g = 0, b = 0, a = 0;
            for (int s = 0; s < 16; ++s) {
                // Samples sit at the centres of a 4 x 4 grid, at offsets 0.125, 0.375, 0.625 and
                // 0.875, so a shape's edge gets up to 17 levels of coverage.
                const double x = px + (s % 4 + 0.5) / 4, y = py + (s / 4 + 0.5) / 4;
                Rgba c{0, 0, 0, 0};
                for (const Layer& layer : layers) {
                    if (!layer.shape(x, y))
                        continue;
                    const double k = layer.colour.a;
                    // Source-over blending with multiplied colour: half-transparent white on the
                    // empty ground gives 0.5 in all four channels, and an opaque layer (k = 1)
                    // replaces what lies below.
                    c = {layer.colour.r * k + c.r * (1 - k), layer.colour.g * k + c.g * (1 - k),
                         layer.colour.b * k + c.b * (1 - k), k + c.a * (1 - k)};
                }
                r += c.r;
                g += c.g;
                b += c.b;
                a += c.a;
            }
            uint8_t* out = &image.rgba[(py * width + px) * 4];
            const double alpha = a / 16;
            // Dividing by the summed alpha undoes the multiplication, so edge pixels keep their
            // full colour and just fade in alpha. White at 0.75 sums to 12 in each channel, giving
            // colour 255 and alpha 191. An uncovered pixel would be 0 / 0, hence the test.
            out[0] = static_cast<uint8_t>(alpha > 0 ? std::lround(255 * r / a) : 0);
            out[1] = static_cast<uint8_t>(alpha > 0 ? std::lround(255 * g / a) : 0);
            out[2] = static_cast<uint8_t>(alpha > 0 ? std::lround(255 * b / a) : 0);
            out[3] = static_cast<uint8_t>(std::lround(255 * alpha));
        }
    }
    return image;
}

// PNG stores its numbers with the high byte first; GIF and ICO use the little-endian writers
// below.
void PutU32Be(std::string& out, uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out += static_cast<char>((value >> shift) & 0xFF);
}

void PutU16Le(std::string& out, unsigned value) {
    out += static_cast<char>(value & 0xFF);
    out += static_cast<char>((value >> 8) & 0xFF);
}

void PutU32Le(std::string& out, uint32_t value) {
    PutU16Le(out, value & 0xFFFF);
    PutU16Le(out, value >> 16);
}

// The length field counts the data alone, while the CRC covers the type and the data, which is why
// those two are joined first.
void PngChunk(std::string& out, const char* type, const std::string& data) {
    PutU32Be(out, static_cast<uint32_t>(data.size()));
    const std::string body = std::string(type, 4) + data;
    out += body;
    PutU32Be(out, static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(body.data()), body.size())));
}

std::string Png(const Image& image) {
    std::string out("\x89PNG\r\n\x1a\n", 8);
    std::string header;
    PutU32Be(header, image.width);
    PutU32Be(header, image.height);
    // Eight bits a channel, colour type 6 (RGB with alpha), then the standard compression and
    // filter methods and no interlacing.
    header += std::string("\x08\x06\x00\x00\x00", 5);
    PngChunk(out, "IHDR", header);
    std::string rows;
    for (int y = 0; y < image.height; ++y) {
        // Every PNG row starts with its filter type; 0 means the bytes are stored unfiltered.
        rows += '\0';
        rows.append(reinterpret_cast<const char*>(&image.rgba[y * image.width * 4]), image.width * 4);
    }
    // Goes in as the room available and comes back from compress2 as the bytes used, so the string
    // must be cut to it before it becomes a chunk.
    uLongf length = compressBound(rows.size());
    std::string packed(length, '\0');
    compress2(reinterpret_cast<Bytef*>(&packed[0]), &length, reinterpret_cast<const Bytef*>(rows.data()),
              rows.size(), Z_BEST_COMPRESSION);
    packed.resize(length);
    PngChunk(out, "IDAT", packed);
    PngChunk(out, "IEND", "");
    return out;
}

// An icon file holding one PNG image.
std::string Ico(const Image& image) {
    const std::string png = Png(image);
    std::string out;
    // Icon header: a reserved word, type 1 for icons, and the number of images.
    PutU16Le(out, 0);
    PutU16Le(out, 1);
    PutU16Le(out, 1);
    // Width and height have one byte each, so a side may be at most 256, which wraps to the 0 that
    // the format reads as 256.
    out += static_cast<char>(image.width);
    out += static_cast<char>(image.height);
    out += std::string("\0\0", 2);
    PutU16Le(out, 1);
    PutU16Le(out, 32);
    PutU32Le(out, static_cast<uint32_t>(png.size()));
    // Offset of the PNG data: 6 bytes of header and 16 of the one directory entry.
    PutU32Le(out, 22);
    return out + png;
}

// GIF image data with 9-bit codes only: a clear code before the table would grow past them.
std::string GifPixels(const std::vector<uint8_t>& pixels) {
    std::string bytes;
    uint32_t bits = 0;
    int count = 0;
    // Packs codes from the lowest bit up. The first code, 256, puts out byte 0x00 and leaves one
    // set bit waiting, which becomes the lowest bit of the next byte.
    auto put = [&](unsigned code) {
        bits |= code << count;
        count += 9;
        while (count >= 8) {
            bytes += static_cast<char>(bits & 0xFF);
            bits >>= 8;
            count -= 8;
        }
    };
    int sinceClear = 0;
    put(256);
    for (uint8_t pixel : pixels) {
        // A decoder adds a table entry for each code after the first since a clear, starting at
        // 258. After 250 codes the last entry is 506, still below the 512 at which codes would
        // widen to 10 bits.
        if (sinceClear == 250) {
            put(256);
            sinceClear = 0;
        }
        put(pixel);
        ++sinceClear;
    }
    // The end code, followed by whatever bits do not fill a byte.
    put(257);
    if (count > 0)
        bytes += static_cast<char>(bits & 0xFF);
    // Minimum code size 8: pixel values take codes 0 to 255, 256 clears, 257 ends, and codes start
    // at 9 bits.
    std::string out(1, '\x08');
    // Image data travels in blocks of at most 255 bytes, each led by its length; the zero byte
    // added at the return ends the series.
    for (size_t at = 0; at < bytes.size(); at += 255) {
        const size_t length = bytes.size() - at < 255 ? bytes.size() - at : 255;
        out += static_cast<char>(length);
        out += bytes.substr(at, length);
    }
    return out + '\0';
}

// The busy indicator: eight dots around a circle, the dark one going round.
std::string LoaderGif() {
    const int size = 32;
    std::string out = "GIF89a";
    PutU16Le(out, size);
    PutU16Le(out, size);
    // Announces a global colour table of 256 entries.
    out += std::string("\xF7\x00\x00", 3);
    // Entry i is the grey (i, i, i), so a grey pixel's channel value is its own palette index and
    // no colour lookup is needed.
    for (int i = 0; i < 256; ++i)
        out += std::string(3, static_cast<char>(i));
    // The looping extension, with count 0 for an endless repeat.
    out += std::string("\x21\xFF\x0BNETSCAPE2.0\x03\x01\x00\x00\x00", 19);
    for (int frame = 0; frame < 8; ++frame) {
        // The opaque white ground keeps every pixel at full alpha, which matters because the GIF
        // frames drop the alpha channel.
        std::vector<Layer> layers = {{Box(0, 0, size, size), Hex(0xFFFFFF)}};
        for (int dot = 0; dot < 8; ++dot) {
            const double angle = dot * M_PI / 4;
            // Steps since the dark spot passed this dot; adding 8 keeps the remainder from being
            // negative. Frame 2, dot 7 gives 3 and grey 0x40 + 3 * 0x18 = 0x88. Greys run from
            // 0x40 at age 0 to 0xE8 at age 7.
            const int age = (frame - dot + 8) % 8;
            const uint32_t grey = 0x40 + age * 0x18;
            layers.push_back({Disc(16 + 11 * std::cos(angle), 16 + 11 * std::sin(angle), 3.2),
                              Hex(grey << 16 | grey << 8 | grey)});
        }
        const Image image = Paint(size, size, layers);
        std::vector<uint8_t> pixels;
        // The three colour channels are equal here, so green alone serves as the palette index.
        for (size_t i = 0; i < image.rgba.size(); i += 4)
            pixels.push_back(image.rgba[i + 1]);
        // Frame control: leave the frame in place and wait 10 hundredths of a second, so a full
        // turn takes 0.8 seconds.
        out += std::string("\x21\xF9\x04\x04\x0A\x00\x00\x00", 8);
        out += '\x2C';
        PutU16Le(out, 0);
        PutU16Le(out, 0);
        PutU16Le(out, size);
        PutU16Le(out, size);
        out += '\0';
        out += GifPixels(pixels);
    }
    return out + '\x3B';
}

// All measures are fractions of the size, so the 64-pixel logo and the 32-pixel site icon are the
// same drawing. Layer order matters: the light disc covers the middle of the dark one, and the
// details go on top.
Image RobotDisc(int size) {
    const double c = size / 2.0, r = size * 0.46;
    return Paint(size, size,
                 {{Disc(c, c, r), Hex(0x3A4A5C)},
                  {Disc(c, c, r * 0.82), Hex(0xD8DEE6)},
                  {Ring(c, c, r * 0.91, r * 0.12), Hex(0x2E83FF)},
                  {Disc(c, c - r * 0.45, r * 0.16), Hex(0x3A4A5C)},
                  {Box(c - r * 0.5, c + r * 0.2, c + r * 0.5, c + r * 0.32), Hex(0x3A4A5C)}});
}

// A vertical gradient from 0xE4ECF6 in the top row to white in the bottom one. Each factor is the
// channel's distance to 0xFF, so y = 255 lands exactly on 0xFF without overflowing the byte.
Image Background() {
    Image image{8, 256, std::vector<uint8_t>(8 * 256 * 4)};
    for (int y = 0; y < 256; ++y) {
        for (int x = 0; x < 8; ++x) {
            uint8_t* p = &image.rgba[(y * 8 + x) * 4];
            p[0] = static_cast<uint8_t>(0xE4 + y * 0x1B / 255);
            p[1] = static_cast<uint8_t>(0xEC + y * 0x13 / 255);
            p[2] = static_cast<uint8_t>(0xF6 + y * 0x09 / 255);
            p[3] = 0xFF;
        }
    }
    return image;
}

Image Flat(uint32_t rgb, double alpha) {
    return Paint(40, 100, {{Box(0, 0, 40, 100), Hex(rgb, alpha)}});
}

// Builds all images in memory, keyed by their web path, before main writes the first one.
std::map<std::string, std::string> Files() {
    const Rgba red = Hex(0xCD0A0A), green = Hex(0x2E9E3E), white = Hex(0xFFFFFF), dark = Hex(0x454545);
    std::map<std::string, std::string> files;
    files["images/edit.png"] = Png(Paint(32, 32,
                                         {{Segment(7, 25, 23, 9, 7), Hex(0xF0B030)},
                                          {Segment(21, 11, 25, 7, 7), Hex(0xE07070)},
                                          {Triangle(3, 29, 5, 21, 11, 27), dark}}));
    files["images/logo.png"] = Png(RobotDisc(64));
    files["images/error.png"] = Png(Paint(
        32, 32,
        {{Disc(16, 16, 14), red}, {Segment(10, 10, 22, 22, 4), white}, {Segment(22, 10, 10, 22, 4), white}}));
    files["images/background.png"] = Png(Background());
    files["images/delete.png"] =
        Png(Paint(32, 32, {{Segment(7, 7, 25, 25, 6), red}, {Segment(25, 7, 7, 25, 6), red}}));
    files["images/zoom.png"] = Png(Paint(
        32, 32,
        {{Ring(13, 13, 8, 4), dark}, {Disc(13, 13, 6), Hex(0xBFE0FF)}, {Segment(19, 19, 28, 28, 6), dark}}));
    files["images/navi.png"] = Png(Paint(
        32, 32,
        {{Triangle(16, 2, 29, 29, 16, 22), Hex(0x2E83FF)}, {Triangle(16, 2, 3, 29, 16, 22), Hex(0x1C5FBF)}}));
    files["images/success.png"] = Png(Paint(32, 32,
                                            {{Disc(16, 16, 14), green},
                                             {Segment(9, 17, 14, 22, 4), white},
                                             {Segment(14, 22, 23, 10, 4), white}}));
    files["images/checked.png"] = Png(Paint(32, 32,
                                            {{Box(3, 3, 29, 29), dark},
                                             {Box(6, 6, 26, 26), white},
                                             {Segment(9, 16, 14, 22, 4), green},
                                             {Segment(14, 22, 24, 8, 4), green}}));
    files["images/loader.gif"] = LoaderGif();
    files["favicon.ico"] = Ico(RobotDisc(32));
    files["ui-bg_flat_75_ffffff_40x100.png"] = Png(Flat(0xFFFFFF, 0.75));
    // With alpha 0 the blend leaves nothing of the colour: all bytes of this image come out as
    // zero.
    files["ui-bg_flat_0_aaaaaa_40x100.png"] = Png(Flat(0xAAAAAA, 0.0));
    return files;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
        return 2;
    }
    for (const auto& file : Files()) {
        std::string name = file.first;
        // Flattens the path so that no subfolder is needed: images/edit.png is written as
        // images_edit.png. The output folder itself must exist, as fopen does not create it.
        for (char& c : name) {
            if (c == '/')
                c = '_';
        }
        const std::string path = std::string(argv[1]) + "/" + name;
        FILE* out = fopen(path.c_str(), "wb");
        // A failed open or a short write stops the run with status 1; files written earlier stay
        // in place.
        if (out == nullptr || fwrite(file.second.data(), 1, file.second.size(), out) != file.second.size()) {
            perror(path.c_str());
            return 1;
        }
        fclose(out);
    }
    return 0;
}

#pragma once
// What the run picture draws around the room: a top-down RGB image with filled boxes and text
// in a 5 x 7 bitmap font (capitals, digits and the punctuation of captions; small letters are
// drawn as capitals, other characters as '?').
#include <cstdint>
#include <string>
#include <vector>

struct RunRgb_t {
    uint8_t m_nR, m_nG, m_nB;
};

class CRunImage {
public:
    // Glyphs are GLYPH_WIDTH x GLYPH_HEIGHT font pixels, one column apart, each scale^2 pixels.
    static constexpr int GLYPH_WIDTH = 5;
    static constexpr int GLYPH_HEIGHT = 7;

    CRunImage(int width, int height, RunRgb_t background);

    int Width() const { return m_nWidth; }
    int Height() const { return m_nHeight; }
    const std::vector<uint8_t>& Pixels() const { return m_anPixels; }

    void Set(int x, int y, RunRgb_t colour);
    void Fill(int x, int y, int width, int height, RunRgb_t colour);
    // Top left corner at (x, y); returns the x just past the text.
    int Text(int x, int y, const std::string& text, int scale, RunRgb_t colour);
    static int TextWidth(const std::string& text, int scale);

private:
    int m_nWidth;
    int m_nHeight;
    std::vector<uint8_t> m_anPixels;
};

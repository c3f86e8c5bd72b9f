#pragma once
// The current cleaning lane in the map viewer, as the lane behaviours (zigzag, macro) show it:
// one green line, object 1552, replaced by each new lane and removed when the lanes end.

class CLaneDrawing {
public:
    static constexpr int LANE_OBJECT = 1552;

    // Removes the lane shown, then shows the lane from (x1, y1) to (x2, y2).
    void Draw(int x1, int y1, int x2, int y2);
    // Removes the lane shown, if any.
    void Clear();
    bool IsShown() const { return m_bShown; }

private:
    bool m_bShown = false;
};

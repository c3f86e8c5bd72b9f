#pragma once
// Drawing records for the map viewer on the logging computer. A record is written into the
// debug buffer of the service running on the calling thread and shipped with its other debug
// records; nothing here reads it back. Records carry no virtual functions, so an object's bytes
// are the record: a 12-byte head (type, object id, size) and the shape's fields, little-endian.
#include <cstdint>

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "drawing records are the objects' own bytes");

// How the viewer strokes a line (10 and 11 are the kinds the services use).
typedef int32_t LineType_t;

// Red, green, blue and one unused byte.
struct MbDrawColour_t {
    uint8_t nRed;
    uint8_t nGreen;
    uint8_t nBlue;
    uint8_t nUnused;
};
static_assert(sizeof(MbDrawColour_t) == 4, "MbDrawColour_t is 4 bytes");

enum eMbDrawType : uint32_t {
    eMBDRAW_LINE = 123,
    eMBDRAW_RECT = 124,
    eMBDRAW_CIRCLE = 125,
    eMBDRAW_POINT = 126,
    eMBDRAW_TRAJECTORY = 127,
    eMBDRAW_LOCAL_POSE_GRAPH = 130,
    eMBDRAW_GLOBAL_POSE_GRAPH = 131,
};

constexpr LineType_t MBDRAW_DEFAULT_LINE_TYPE = 10;

class CMbDraw {
public:
    // Writes the record under "MBDRAWOBJ": AService::Log's result (-1 off a service thread, 0
    // without a debug buffer). A record that does not fit is dropped by the buffer.
    int Draw() const;
    // The viewer removes object `id` ("MBCLEAROBJ" with the 4-byte id).
    static int ClearObject(int id);
    // The viewer removes every object ("MBCLEARALLOBJ" with a 4-byte zero).
    static int ClearAll();

protected:
    CMbDraw(uint32_t type, int32_t id, uint32_t size) : m_nType(type), m_nId(id), m_nSize(size) {}

    static MbDrawColour_t Colour(unsigned char red, unsigned char green, unsigned char blue) {
        return MbDrawColour_t{red, green, blue, 0};
    }

private:
    uint32_t m_nType;
    int32_t m_nId;
    // Bytes Draw writes: set by every constructor to the size of the whole record.
    uint32_t m_nSize;
};
static_assert(sizeof(CMbDraw) == 12, "the record head is 12 bytes");

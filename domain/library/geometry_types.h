#pragma once
// Geometry records shared by every service and carried in messages and files: lengths in mm,
// integer angles in hundredths of a degree, float angles in degrees; y grows upward.
#include <cstdint>

// "No value" in an integer coordinate.
constexpr int32_t GEOMETRY_NO_VALUE = 0x7fffffff;

struct XYInt32_t {
    int32_t nXmm;
    int32_t nYmm;
};
static_assert(sizeof(XYInt32_t) == 8, "XYInt32_t is 8 bytes");

struct XYFloat32_t {
    float fXmm;
    float fYmm;
};
static_assert(sizeof(XYFloat32_t) == 8, "XYFloat32_t is 8 bytes");

struct XYThetaInt32_t {
    int32_t nXmm;
    int32_t nYmm;
    int32_t nTheta;  // hundredths of a degree
};
static_assert(sizeof(XYThetaInt32_t) == 12, "XYThetaInt32_t is 12 bytes");

struct XYThetaFloat32_t {
    float fXmm;
    float fYmm;
    float fTheta;  // degrees
};
static_assert(sizeof(XYThetaFloat32_t) == 12, "XYThetaFloat32_t is 12 bytes");

struct Rectangular_t {
    int32_t nLeftXmm;
    int32_t nRightXmm;
    int32_t nTopYmm;
    int32_t nBottomYmm;
};
static_assert(sizeof(Rectangular_t) == 16, "Rectangular_t is 16 bytes");

struct Circle_t {
    int32_t nXmm;
    int32_t nYmm;
    int32_t nRadiusmm;
};
static_assert(sizeof(Circle_t) == 12, "Circle_t is 12 bytes");

// Eight directions clockwise from +y in 45-degree steps.
enum Direction_t : int32_t {
    eDIRECTION_UP = 0,          // +y
    eDIRECTION_UP_RIGHT = 1,    // +x +y
    eDIRECTION_RIGHT = 2,       // +x
    eDIRECTION_DOWN_RIGHT = 3,  // +x -y
    eDIRECTION_DOWN = 4,        // -y
    eDIRECTION_DOWN_LEFT = 5,   // -x -y
    eDIRECTION_LEFT = 6,        // -x
    eDIRECTION_UP_LEFT = 7,     // -x +y
};
static_assert(sizeof(Direction_t) == 4, "Direction_t travels as an i32");

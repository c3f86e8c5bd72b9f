#pragma once
// The camera's device operations as records on a local stream socket: what the host build
// sends instead of the robot's Video4Linux2 and I2C calls, and what the simulated camera
// answers. Every request gets one reply with the same sequence number, but for a frame read
// the sensor lets time out: that one gets none. A reply carries nLength payload bytes after it
// (the frame of a read, the two size words of a format).
#include <cstdint>

enum eCameraWireOp_t : uint32_t {
    eCAMWIRE_QUERYCAP = 1,      // result: the capability bits
    eCAMWIRE_CROPCAP = 2,       // result 0 or -1
    eCAMWIRE_S_CROP = 3,        // result 0 or -1
    eCAMWIRE_S_FMT = 4,         // arg0 width << 16 | height, arg1 pixel format; payload: line, size
    eCAMWIRE_S_CTRL = 5,        // arg0 control id, arg1 value
    eCAMWIRE_REG_WRITE = 6,     // arg0 register, arg1 value
    eCAMWIRE_CLOCK_GET = 7,     // result: the clock state
    eCAMWIRE_POWER_DOWN = 8,    // arg0 1 power down, 0 power up
    eCAMWIRE_SELECT_INPUT = 9,  // arg0 the sensor input
    eCAMWIRE_I2C_READ = 10,     // arg0 7-bit address, arg1 register; result: the byte
    eCAMWIRE_READ = 11,         // arg0 bytes wanted; payload: the frame (fewer on a short frame)
    eCAMWIRE_REQBUFS = 12,      // arg0 memory-mapped buffers asked for; result: the number granted
    eCAMWIRE_QUERYBUF = 13,     // arg0 a granted buffer's index; payload: its length, its offset
};

// Capability bits of the answer to eCAMWIRE_QUERYCAP.
constexpr uint32_t CAMWIRE_CAP_VIDEO_CAPTURE = 0x1;
constexpr uint32_t CAMWIRE_CAP_READWRITE = 0x1000000;

struct CameraWireRequest_t {
    uint32_t nOp;
    uint32_t nSequence;
    int32_t nArg0;
    int32_t nArg1;
};
static_assert(sizeof(CameraWireRequest_t) == 16, "camera request is 16 bytes");

struct CameraWireReply_t {
    uint32_t nSequence;
    int32_t nResult;  // -1 on failure, with the error number below
    int32_t nError;
    uint32_t nLength;
};
static_assert(sizeof(CameraWireReply_t) == 16, "camera reply is 16 bytes");

// The largest payload a reply may announce: a 720 x 480 frame of two bytes per pixel.
constexpr uint32_t CAMWIRE_MAX_PAYLOAD = 720u * 480u * 2u;

// Whole records over the stream: false when the peer has gone or the socket failed.
bool CAMWIRE_SendAll(int file, const void* data, unsigned int length);
bool CAMWIRE_ReceiveAll(int file, void* data, unsigned int length);

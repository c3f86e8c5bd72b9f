#pragma once
// The camera's device calls beneath the port functions, one build each: the robot's calls by
// number on the capture device and the I2C bus (camera_call_target.cpp), or the same operations
// on the simulated camera's socket (camera_call_host.cpp). Each gives -1 with errno on failure.

// The robot's call numbers (32-bit ARM), and the vendor calls of the capture driver.
constexpr unsigned long CAMCALL_QUERYCAP = 0x80685600UL;
constexpr unsigned long CAMCALL_CROPCAP = 0xC02C563AUL;
constexpr unsigned long CAMCALL_S_CROP = 0x4014563CUL;
constexpr unsigned long CAMCALL_S_FMT = 0xC0CC5605UL;
constexpr unsigned long CAMCALL_S_CTRL = 0xC008561CUL;
constexpr unsigned long CAMCALL_I2C_W = 0x40045665UL;
constexpr unsigned long CAMCALL_CLOCK_GET = 0x80045667UL;
constexpr unsigned long CAMCALL_POWER_DOWN = 0x40045668UL;
constexpr unsigned long CAMCALL_SELECT_INPUT = 0x40045669UL;
constexpr unsigned long CAMCALL_REQBUFS = 0xC0145608UL;
constexpr unsigned long CAMCALL_QUERYBUF = 0xC0445609UL;

// The capture format as the calls exchange it (the fields of the robot's format record used here).
struct CameraFormat_t {
    unsigned int nWidth;
    unsigned int nHeight;
    unsigned int nPixelFormat;
    unsigned int nBytesPerLine;  // out
    unsigned int nSizeImage;     // out
};

int CAMCALL_Open(const char* path);
int CAMCALL_Close(int file);
// The capability bits, or -1.
long CAMCALL_QueryCap(int file);
int CAMCALL_DefaultCrop(int file);
int CAMCALL_SetFormat(int file, CameraFormat_t* format);
int CAMCALL_SetControl(int file, unsigned int control, int value);
// Calls with one int (register writes pack register << 16 | value); `value` in or out.
int CAMCALL_IntCall(int file, unsigned long number, int* value);
// A frame read: begun (the host asks the simulated camera for it), waited for with select() by
// the caller, then finished: the bytes read, or -1 with errno.
int CAMCALL_BeginRead(int file, int length);
int CAMCALL_FinishRead(int file, void* buffer, int length);
// A read begun, taken without the caller's wait: the robot's device answers at once (EAGAIN when
// no frame is ready); the simulated camera answers within CAMCALL_ANSWER_MS, else EAGAIN.
constexpr int CAMCALL_ANSWER_MS = 1000;
int CAMCALL_ReadNow(int file, void* buffer, int length);
// Memory-mapped capture buffers: the number granted of `count` asked for (or -1), the length and
// offset of a granted one, and its mapping into this process (null on failure) and release. The
// simulated camera lends no device memory: its buffers are memory of this process.
int CAMCALL_RequestBuffers(int file, int count);
int CAMCALL_QueryBuffer(int file, int index, unsigned int* length, unsigned int* offset);
void* CAMCALL_MapBuffer(int file, unsigned int length, unsigned int offset);
void CAMCALL_UnmapBuffer(void* start, unsigned int length);
// The sensor identification bus: an open bus handle, one combined write-register/read-byte
// transaction at a 7-bit address (0 and the byte in *value, or -1), and its close.
int CAMCALL_BusOpen();
int CAMCALL_BusRead(int bus, int address, int reg, unsigned char* value);
void CAMCALL_BusClose(int bus);

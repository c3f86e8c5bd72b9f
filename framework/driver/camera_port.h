#pragma once
// Where the camera functions meet the machine. On the robot: the Video4Linux2 capture device
// with the platform's vendor calls, and the sensor's identification over I2C on "/dev/i2c-0".
// On this machine the device path (resolved under the root) is a local socket served by the
// simulated camera, which answers the same operations (camera_wire.h); nothing opens a real
// device. Device errors come back as results: the caller decides, the process goes on.

// Results of Port_Camera_Read.
enum {
    ePORTCAM_FRAME = 1,
    ePORTCAM_FAILED = -1,
    ePORTCAM_TIMEOUT = -2,
    ePORTCAM_NOT_READY = -3,
    ePORTCAM_SHORT = -4,  // fewer bytes than asked: never a frame
};

// The open descriptor, or -1. The host build waits up to CAMERA_OPEN_WAIT_MS (real time) for
// the simulated camera to be there, so the start order of the processes does not matter.
constexpr int CAMERA_OPEN_WAIT_MS = 3000;
int Port_Camera_Open(const char* device);
// The sensor id byte (160, 118), or 0 when no sensor answers.
int Get_CameraID();
// The capture format; 0, or -1 when the device refuses it (the reason printed).
int Port_Camera_Init(int file, int width, int height, int format);
// Applies the initialisation file; a missing file is skipped. 0, or -1 when a register write fails.
int Port_Camera_Init_INI(int file, const char* initFile);
// One frame into the caller's buffer, waiting up to 1 s: ePORTCAM_*.
int Port_Camera_Read(int file, void* buffer, int length);
// 0, or -1 when the close fails.
int Port_Camera_Close(int file);
// The device calls: 0 or 1 as the robot's (see each), -1 when the call fails.
int Port_Camera_Clock_Ctrl(int file, int on);           // 0
int Port_Camera_Clock_Get(int file);                    // the clock state
int Port_Camera_Gain_Set(int file, int gain);           // 0
int Port_Camera_Autogain_Set(int file, int on);         // 0
int Port_Camera_Expousure_Set(int file, int exposure);  // 1
int Port_Camera_Fixed_Frame_Set(int file, int rate);    // 1

// Capture by other means than the frame read above, which does not use them.
// The read buffer record, reserved with `size` bytes (the format set-up reserves the image size);
// 0, or -1 when memory runs out. Its start and length (null and 0 before).
int Port_Camera_Init_Read(unsigned int size);
void* Port_Camera_Read_Buffer(int* length);
// Three memory-mapped capture buffers asked for and mapped; fewer than two granted is refused
// ("Insufficient buffer memory on <device>"). 0, or -1 with nothing left mapped.
int camera_init_mmap(int file, const char* device);
int Port_Camera_Mapped_Buffers();
// Releases the read buffer and the mapped buffers.
void Port_Camera_Uninit();
// One read into the read buffer without the wait of Port_Camera_Read: 1 a frame, 0 none ready,
// ePORTCAM_FAILED or ePORTCAM_SHORT.
int Port_Read_Frame(int file);
// Prints "<call> error <errno>, <text>" and ends the process at once with status 1 (no exit
// handlers: a service's other threads cannot hold it up), which its supervisor answers with the
// robot's stop sequence.
[[noreturn]] void errno_exit(const char* call);

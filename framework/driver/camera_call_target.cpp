/*
 * Turns each CAMCALL_ operation into one system call on a Video4Linux2 device or an I2C bus, and
 * is built only where CLEANER_TARGET_BUILD is set. The functions keep no state: the caller holds
 * the descriptor from an open function and passes it back to the others. The V4L2 calls clear
 * their structure, fill in what the caller chose and run it through Call, which retries after
 * signals. A failure comes back as -1, or null for a mapping, with errno left for the caller to
 * print.
 */
#include "driver/camera_call.h"

#if CLEANER_TARGET_BUILD

#include <errno.h>
#include <fcntl.h>
#include <linux/i2c-dev.h>
#include <linux/i2c.h>
#include <linux/videodev2.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/select.h>
#include <unistd.h>
#include <cstdint>
#include <cstring>

namespace {

constexpr const char* kBusPath = "/dev/i2c-0";
constexpr unsigned long kI2cReadWrite = 0x0707UL;

// A device call, repeated while a signal interrupts it.
int Call(int file, unsigned long number, void* argument) {
    int nResult;
    do {
        nResult = ioctl(file, number, argument);
    } while (nResult == -1 && errno == EINTR);
    return nResult;
}

}  // namespace

int CAMCALL_Open(const char* path) {
    return open(path, O_RDWR);
}

int CAMCALL_Close(int file) {
    return close(file);
}

long CAMCALL_QueryCap(int file) {
    v4l2_capability stCap;
    memset(&stCap, 0, sizeof(stCap));
    if (Call(file, CAMCALL_QUERYCAP, &stCap) == -1)
        return -1;
    return static_cast<long>(stCap.capabilities);
}

int CAMCALL_DefaultCrop(int file) {
    v4l2_cropcap stCropCap;
    memset(&stCropCap, 0, sizeof(stCropCap));
    stCropCap.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    if (Call(file, CAMCALL_CROPCAP, &stCropCap) == -1)
        return -1;
    // The crop is set to the driver's own default rectangle, which undoes a crop that an earlier
    // user of the device left behind.
    v4l2_crop stCrop;
    memset(&stCrop, 0, sizeof(stCrop));
    stCrop.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    stCrop.c = stCropCap.defrect;
    return Call(file, CAMCALL_S_CROP, &stCrop);
}

int CAMCALL_SetFormat(int file, CameraFormat_t* format) {
    v4l2_format stFormat;
    memset(&stFormat, 0, sizeof(stFormat));
    stFormat.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    stFormat.fmt.pix.width = format->nWidth;
    stFormat.fmt.pix.height = format->nHeight;
    stFormat.fmt.pix.pixelformat = format->nPixelFormat;
    // Both fields share one buffer, first the lines of the top field, then those of the bottom
    // field.
    stFormat.fmt.pix.field = V4L2_FIELD_SEQ_TB;
    if (Call(file, CAMCALL_S_FMT, &stFormat) == -1)
        return -1;
    // VIDIOC_S_FMT writes back what the driver settled on. Only the line length and image size
    // return to the caller; its width, height and pixel format stay as passed.
    format->nBytesPerLine = stFormat.fmt.pix.bytesperline;
    format->nSizeImage = stFormat.fmt.pix.sizeimage;
    return 0;
}

int CAMCALL_SetControl(int file, unsigned int control, int value) {
    v4l2_control stControl;
    stControl.id = control;
    stControl.value = value;
    return Call(file, CAMCALL_S_CTRL, &stControl);
}

int CAMCALL_IntCall(int file, unsigned long number, int* value) {
    if (number == CAMCALL_I2C_W) {
        // The register is in the upper half of the int and the value in the lower: 0x201000C0
        // becomes the pair 0x2010, 0x00C0.
        uint16_t anPair[2] = {static_cast<uint16_t>(*value >> 16), static_cast<uint16_t>(*value & 0xFFFF)};
        return Call(file, number, anPair);
    }
    // The driver works on the caller's own int here, so a call that reports a state leaves it in
    // *value.
    return Call(file, number, value);
}

int CAMCALL_BeginRead(int, int) {
    // Nothing has to be asked for in advance: the read itself fetches the frame, so the callers'
    // check for -1 passes here.
    return 0;
}

int CAMCALL_FinishRead(int file, void* buffer, int length) {
    return static_cast<int>(read(file, buffer, static_cast<size_t>(length)));
}

int CAMCALL_ReadNow(int file, void* buffer, int length) {
    return static_cast<int>(read(file, buffer, static_cast<size_t>(length)));
}

int CAMCALL_RequestBuffers(int file, int count) {
    v4l2_requestbuffers stRequest;
    memset(&stRequest, 0, sizeof(stRequest));
    stRequest.count = static_cast<__u32>(count);
    stRequest.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    stRequest.memory = V4L2_MEMORY_MMAP;
    if (Call(file, CAMCALL_REQBUFS, &stRequest) == -1)
        return -1;
    // The driver writes the granted number over the requested one, and it may be smaller or
    // larger.
    return static_cast<int>(stRequest.count);
}

// length and offset are written only on success. The offset is the value that CAMCALL_MapBuffer
// hands to mmap for this buffer.
int CAMCALL_QueryBuffer(int file, int index, unsigned int* length, unsigned int* offset) {
    v4l2_buffer stBuffer;
    memset(&stBuffer, 0, sizeof(stBuffer));
    stBuffer.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    stBuffer.memory = V4L2_MEMORY_MMAP;
    stBuffer.index = static_cast<__u32>(index);
    if (Call(file, CAMCALL_QUERYBUF, &stBuffer) == -1)
        return -1;
    *length = stBuffer.length;
    *offset = stBuffer.m.offset;
    return 0;
}

void* CAMCALL_MapBuffer(int file, unsigned int length, unsigned int offset) {
    void* pStart =
        mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_SHARED, file, static_cast<off_t>(offset));
    // mmap reports failure as MAP_FAILED, which is not null, so it is translated for callers that
    // test for null.
    return pStart == MAP_FAILED ? nullptr : pStart;
}

void CAMCALL_UnmapBuffer(void* start, unsigned int length) {
    munmap(start, length);
}

int CAMCALL_BusOpen() {
    return open(kBusPath, O_RDWR);
}

int CAMCALL_BusRead(int bus, int address, int reg, unsigned char* value) {
    unsigned char ucRegister = static_cast<unsigned char>(reg);
    // The register number is written and its byte read in one combined transfer, so no other user
    // of the bus can come between the two and move the register.
    i2c_msg astMessage[2] = {
        {static_cast<__u16>(address), 0, 1, &ucRegister},
        {static_cast<__u16>(address), I2C_M_RD, 1, value},
    };
    i2c_rdwr_ioctl_data stData = {astMessage, 2};
    // A successful transfer returns the number of messages, here 2, which becomes 0.
    return Call(bus, kI2cReadWrite, &stData) < 0 ? -1 : 0;
}

void CAMCALL_BusClose(int bus) {
    close(bus);
}

#endif

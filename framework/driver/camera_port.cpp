/*
 * Opens, identifies, configures and reads the camera through the CAMCALL_ functions, and turns
 * their errors into printed messages and result codes. A descriptor from Port_Camera_Open goes
 * into every other call except Get_CameraID, which opens and closes the I2C bus for itself.
 * Port_Camera_Init checks the capabilities, sets the format and reserves the shared read buffer;
 * Port_Camera_Init_INI then loads sensor registers from a text file. Port_Camera_Read fills the
 * caller's buffer, not the shared one. Port_Camera_Close releases the shared buffers together with
 * the descriptor.
 */
#include "driver/camera_port.h"

#include <errno.h>
#include <sys/select.h>
#include <sys/stat.h>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "driver/camera_call.h"
#include "osal/debug.h"
#include "osal/host.h"

namespace {

constexpr int kMaxWidth = 720;
constexpr int kMaxHeight = 480;
constexpr unsigned int kFormatYuv422Planar = 0x50323234;
constexpr unsigned int kFormatYuv420Planar = 0x32315559;
constexpr unsigned int kControlGain = 0x00980900;
constexpr unsigned int kControlExposure = 0x00980911;
constexpr unsigned int kControlFrameRate = 0x00980B00;
constexpr int kAutogainRegister = 0x2010;
constexpr int kAutogainOn = 0xC0;
constexpr int kPoa030rAddress = 0x6E;
constexpr int kPoa030rIdRegister = 0x00;
constexpr int kOv7675Address = 0x21;
constexpr int kOv7675IdRegister = 0x0A;
constexpr int kLineLength = 256;

void PrintCallError(const char* call) {
    // errno is copied first because the printing may change it.
    const int nError = errno;
    fprintf(stderr, "%s error %d, %s\n", call, nError, strerror(nError));
}

// The sensor interfaces of the initialisation file and the input each one is on.
int InputForCode(unsigned int code) {
    switch (code) {
        case 0x5D:
        case 0x30:
        case 0x20:
            return 1;
        case 0x3C:
        case 0x6E:
            return 0;
        default:
            // A negative input marks an unknown sensor code; the initialisation file reader then
            // skips that sensor's lines.
            return -1;
    }
}

int SelectInput(int file, int input) {
    DEBG_Print(eDEBG_INFO, "for camera %d\n", input);
    // The call takes a pointer to a modifiable int, so it gets a copy.
    int nInput = input;
    if (CAMCALL_IntCall(file, CAMCALL_SELECT_INPUT, &nInput) == -1) {
        PrintCallError("change_camera");
        return -1;
    }
    return 0;
}

}  // namespace

int Port_Camera_Open(const char* device) {
    char acPath[PATH_MAX];
    const char* pcPath = HOST_ResolvePath(device, acPath, sizeof(acPath));
    // A null path is reported as a name too long for acPath; errno is not consulted here.
    if (pcPath == nullptr) {
        printf("Cannot open '%s': %d, %s\n", device, ENAMETOOLONG, strerror(ENAMETOOLONG));
        return -1;
    }
#if CLEANER_TARGET_BUILD
    struct stat stInfo;
    // These checks only print a hint. The open below is tried in any case and alone decides the
    // result.
    if (stat(pcPath, &stInfo) == -1)
        printf("Cannot identify '%s': %d, %s\n", device, errno, strerror(errno));
    else if (!S_ISCHR(stInfo.st_mode))
        printf("%s is no device\n", device);
#endif
    const int nFile = CAMCALL_Open(pcPath);
    if (nFile == -1)
        printf("Cannot open '%s': %d, %s\n", device, errno, strerror(errno));
    return nFile;
}

int Get_CameraID() {
    const int nBus = CAMCALL_BusOpen();
    if (nBus < 0) {
        printf("Unable to open i2c control file: %s\n", strerror(errno));
        return 0;
    }
    printf("Get_CameraID Camera open\n");
    unsigned char ucId = 0;
    int nId = 0;
    // The two sensors are tried in turn, each at its own bus address and id register. The second
    // is asked only when the first read fails, and with no answer from either nId stays 0.
    if (CAMCALL_BusRead(nBus, kPoa030rAddress, kPoa030rIdRegister, &ucId) == 0) {
        printf("Camera module : POA030R VenderID=%X\n", ucId);
        nId = ucId;
    } else if (CAMCALL_BusRead(nBus, kOv7675Address, kOv7675IdRegister, &ucId) == 0) {
        printf("Camera module : OV7675 VenderID=%X\n", ucId);
        nId = ucId;
    } else {
        printf("Camera module : Not found!!\n");
    }
    // Reached with or without a sensor found, so the bus does not stay open.
    CAMCALL_BusClose(nBus);
    return nId;
}

int Port_Camera_Init(int file, int width, int height, int format) {
    const long nCaps = CAMCALL_QueryCap(file);
    if (nCaps == -1) {
        if (errno == EINVAL)
            fprintf(stderr, "no V4L2 device, fdCamera = %d\n", file);
        else
            PrintCallError("VIDIOC_QUERYCAP");
        return -1;
    }
    // Bit 0x1 stands for video capture and 0x1000000 for read and write calls. Both are required,
    // since frames are fetched with read rather than from mapped buffers.
    if ((nCaps & 0x1) == 0) {
        fprintf(stderr, "no video capture device, fdCamera = %d\n", file);
        return -1;
    }
    if ((nCaps & 0x1000000) == 0) {
        fprintf(stderr, "does not support read i/o, fdCamera = %d\n", file);
        return -1;
    }
    CAMCALL_DefaultCrop(file);  // a device without cropping keeps its whole picture

    CameraFormat_t stFormat = {};
    // Larger requests are cut to 720 x 480: 1280 x 400 is asked for as 720 x 400.
    stFormat.nWidth = static_cast<unsigned int>(width < kMaxWidth ? width : kMaxWidth);
    stFormat.nHeight = static_cast<unsigned int>(height < kMaxHeight ? height : kMaxHeight);
    // Format 1 selects planar 4:2:0, and any other number planar 4:2:2.
    stFormat.nPixelFormat = format == 1 ? kFormatYuv420Planar : kFormatYuv422Planar;
    if (CAMCALL_SetFormat(file, &stFormat) == -1) {
        PrintCallError("VIDIOC_S_FMT");
        return -1;
    }
    // The driver's sizes are raised to at least two bytes per pixel. For 320 x 240 with both
    // reported as 0, a line becomes 640 bytes and the image 153600. The 64-bit types keep the
    // product from wrapping before the range check below.
    uint64_t nLine = stFormat.nBytesPerLine;
    if (nLine < 2ULL * stFormat.nWidth)
        nLine = 2ULL * stFormat.nWidth;
    uint64_t nSize = stFormat.nSizeImage;
    if (nSize < nLine * stFormat.nHeight)
        nSize = nLine * stFormat.nHeight;
    if (stFormat.nHeight == 0 || nLine == 0) {
        fprintf(stderr, "Invalid image size for camera!\n");
        return -1;
    }
    // The length is handed on as an int when the buffer is read, so it must fit one.
    if (nSize > static_cast<uint64_t>(INT32_MAX)) {
        fprintf(stderr, "Camera image buffer size overflow!");
        return -1;
    }
    return Port_Camera_Init_Read(static_cast<unsigned int>(nSize));
}

int Port_Camera_Init_INI(int file, const char* initFile) {
    FILE* pFile = initFile != nullptr ? fopen(initFile, "rt") : nullptr;
    if (pFile == nullptr)
        return 0;
    // A line of more than 255 characters arrives in pieces, and each piece is examined as a line
    // of its own.
    char acLine[kLineLength];
    unsigned int nCode = 0;
    bool bRegisters = false;
    int nResult = 0;
    while (nResult == 0 && fgets(acLine, sizeof(acLine), pFile) != nullptr) {
        if (const char* pcRead = strstr(acLine, "RD:")) {
            // Clearing the code first means that an unreadable "RD:" line does not leave the
            // previous sensor selected. Register lines are then ignored until a known code
            // follows.
            nCode = 0;
            // The code starts after the three characters of "RD:". "RD: 0x5D" gives 0x5D and
            // selects input 1.
            if (sscanf(pcRead + 3, " 0x%x", &nCode) == 1 && InputForCode(nCode) >= 0)
                nResult = SelectInput(file, InputForCode(nCode));
        } else if (strstr(acLine, "REG_DAT:") != nullptr) {
            // Register pairs count only between this marker and the next "TAB_NAME:" or "END:", so
            // numbers elsewhere in the file are not written to the sensor.
            bRegisters = true;
        } else if (strstr(acLine, "TAB_NAME:") != nullptr || strstr(acLine, "END:") != nullptr) {
            bRegisters = false;
        } else if (bRegisters && InputForCode(nCode) >= 0) {
            unsigned int nRegister = 0;
            unsigned int nValue = 0;
            // Lines that do not begin with a hexadecimal number, such as blank ones, are passed
            // over. A register without a value is written with 0.
            if (sscanf(acLine, " 0x%x , 0x%x", &nRegister, &nValue) < 1)
                continue;
            // Packs the pair as CAMCALL_I2C_W expects it: "0x12, 0x80" becomes 0x00120080.
            int nPair = static_cast<int>((nRegister & 0xFFFF) << 16 | (nValue & 0xFFFF));
            if (CAMCALL_IntCall(file, CAMCALL_I2C_W, &nPair) == -1) {
                PrintCallError("VIDIOC_I2C_W");
                // Ends the loop, so the later registers are not written; those already sent stay
                // in the sensor.
                nResult = -1;
            }
        }
    }
    fclose(pFile);
    return nResult;
}

// Works in three steps: announce the read, wait until the descriptor is readable, then fetch the
// frame. The announcement must come first, because where a frame has to be requested, nothing
// would arrive for select to see.
int Port_Camera_Read(int file, void* buffer, int length) {
    if (CAMCALL_BeginRead(file, length) == -1) {
        PrintCallError("read");
        return ePORTCAM_FAILED;
    }
    fd_set stReadable;
    FD_ZERO(&stReadable);
    FD_SET(file, &stReadable);
    // One second and no microseconds. It is set up afresh for each read because select on Linux
    // changes it to the time left.
    timeval stLimit = {1, 0};
    const int nReady = select(file + 1, &stReadable, nullptr, nullptr, &stLimit);
    if (nReady == 0) {
        printf("select timeout\n");
        return ePORTCAM_TIMEOUT;
    }
    if (nReady < 0) {
        if (errno == EINTR)
            printf("Camera Device Init Error!!!\n");
        return ePORTCAM_FAILED;
    }
    const int nRead = CAMCALL_FinishRead(file, buffer, length);
    if (nRead < 0) {
        // No frame yet is an ordinary state, so it gets its own result and no message.
        if (errno == EAGAIN)
            return ePORTCAM_NOT_READY;
        PrintCallError("read");
        return ePORTCAM_FAILED;
    }
    // A frame cut short would pass for a whole one with stale bytes at its end.
    return nRead == length ? ePORTCAM_FRAME : ePORTCAM_SHORT;
}

int Port_Camera_Close(int file) {
    // The buffers go first, while the descriptor is still open, and are gone even if the close
    // then fails. They are shared by the whole process, not kept per descriptor.
    Port_Camera_Uninit();
    if (CAMCALL_Close(file) == -1) {
        PrintCallError("close");
        return -1;
    }
    return 0;
}

int Port_Camera_Clock_Ctrl(int file, int on) {
    // The device call takes 1 for power down, the reverse of this function's argument: on = 1
    // sends 0.
    int nDown = on ? 0 : 1;
    if (CAMCALL_IntCall(file, CAMCALL_POWER_DOWN, &nDown) == -1) {
        PrintCallError("VIDIOC_POWER_DOWN");
        return -1;
    }
    return 0;
}

int Port_Camera_Clock_Get(int file) {
    // The call writes the clock state into this variable, which is then the result.
    int nState = 0;
    if (CAMCALL_IntCall(file, CAMCALL_CLOCK_GET, &nState) == -1) {
        PrintCallError("VIDIOC_CLOCK_GET");
        return -1;
    }
    return nState;
}

namespace {

// The success value is a parameter because the callers differ: gain reports 0, exposure and frame
// rate report 1.
int SetControl(int file, unsigned int control, int value, int success) {
    if (CAMCALL_SetControl(file, control, value) == -1) {
        PrintCallError("VIDIOC_S_CTRL");
        return -1;
    }
    return success;
}

}  // namespace

int Port_Camera_Gain_Set(int file, int gain) {
    return SetControl(file, kControlGain, gain, 0);
}

int Port_Camera_Autogain_Set(int file, int on) {
    // Switched on, the pair is 0x201000C0; switched off, 0x20100000. It goes out as a plain
    // register write, not as a V4L2 control.
    int nPair = kAutogainRegister << 16 | (on ? kAutogainOn : 0);
    if (CAMCALL_IntCall(file, CAMCALL_I2C_W, &nPair) == -1) {
        PrintCallError("VIDIOC_I2C_W");
        return -1;
    }
    return 0;
}

int Port_Camera_Expousure_Set(int file, int exposure) {
    return SetControl(file, kControlExposure, exposure, 1);
}

int Port_Camera_Fixed_Frame_Set(int file, int rate) {
    return SetControl(file, kControlFrameRate, rate, 1);
}

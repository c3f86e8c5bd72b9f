// The camera driver against the simulated camera over its socket, as one table over both
// sensors and a sensor that does not answer: identification, the settings written at open, the
// intensity control, refused codes, power, time-out, short frames and the initialisation file.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "camera/sim_camera_model.h"
#include "camera/sim_camera_server.h"
#include "driver/camera.h"
#include "driver/camera_device_driver.h"
#include "driver/camera_port.h"
#include "driver/camera_wire.h"
#include "osal/host.h"

// Found by argument lookup: beside the record, outside the test's own namespace.
static bool operator==(const SimCameraWrite_t& a, const SimCameraWrite_t& b) {
    // Kind, id and value all count, so comparing two vectors of writes also checks their order and
    // number.
    return a.m_eKind == b.m_eKind && a.m_nId == b.m_nId && a.m_nValue == b.m_nValue;
}

// GoogleTest calls this to print a write when a comparison fails. The id is shown in hex; std::dec
// must follow, because the base stays set on the stream and would change the value after it.
static void PrintTo(const SimCameraWrite_t& w, std::ostream* out) {
    *out << "{kind " << w.m_eKind << ", 0x" << std::hex << w.m_nId << std::dec << ", " << w.m_nValue << "}";
}

namespace {

constexpr int kFrame = SIMCAM_FRAME_BYTES;
const CameraInfo_t kInfo = {320, 240, 0};

// Turns a path as the robot knows it into the one on the host. The result is copied into the
// string before the local buffer goes away.
std::string RootPath(const char* robotPath) {
    char path[PATH_MAX];
    return HOST_ResolvePath(robotPath, path, sizeof(path));
}

SimCameraWrite_t Control(uint32_t id, int value) {
    return {eSIMCAMWRITE_CONTROL, id, value};
}

// These three, in this order, are what the open writes to sensor 118; several tests append them to
// their own expectation.
const SimCameraWrite_t kRate30 = Control(SIMCAM_CONTROL_FRAME_RATE, 30);
const SimCameraWrite_t kExposure500 = Control(SIMCAM_CONTROL_EXPOSURE, 500);
const SimCameraWrite_t kGain44 = Control(SIMCAM_CONTROL_GAIN, 44);

// Runs a simulated sensor behind its socket server for the driver under test. Serve replaces the
// sensor before the server, and the old server holds a raw pointer to the old sensor, so a test
// that serves several sensors must stop the server before it calls Serve again.
class CameraDriverTest : public ::testing::Test {
protected:
    void Serve(int sensorId) {
        std::filesystem::create_directories(RootPath("/dev"));
        m_poSensor = std::make_unique<CSimCameraSensor>(sensorId);
        m_poServer = std::make_unique<CSimCameraServer>(
            m_poSensor.get(), [this](const SimCameraSettings_t&, uint8_t* frame) {
                // The frame number goes into each byte, so a test can tell a new frame from an old
                // one. Byte 10 of frame 3 is 10 * 7 + 3 = 73; byte 40 of frame 1 is 281, which
                // wraps to 25.
                ++m_nFrames;
                for (int i = 0; i < kFrame; ++i) {
                    frame[i] = static_cast<uint8_t>(i * 7 + m_nFrames);
                }
            });
        std::string error;
        ASSERT_EQ(m_poServer->Start(RootPath("/dev/video0"), &error), 0) << error;
    }
    void TearDown() override {
        // A test without Serve has no server. A looping test has already stopped its last one, so
        // Stop has to bear a second call.
        if (m_poServer != nullptr) {
            m_poServer->Stop();
        }
    }
    std::string InitFile(const std::string& text) {
        const std::string path = RootPath("/camera_init.txt");
        FILE* file = fopen(path.c_str(), "w");
        fputs(text.c_str(), file);
        fclose(file);
        return path;
    }

    // Declared before the server so that it is destroyed after it: the server keeps a raw pointer
    // to this sensor.
    std::unique_ptr<CSimCameraSensor> m_poSensor;
    std::unique_ptr<CSimCameraServer> m_poServer;
    // Counts on through all sensors served in one test; Serve does not set it back.
    int m_nFrames = 0;
};

// One sensor and what the driver must make of it. The exposure result is expected twice, as the
// return value and in the caller's variable.
struct SensorCase {
    int m_nSensor;
    int m_nId;                                 // what the driver identifies
    std::vector<SimCameraWrite_t> m_asAtOpen;  // written at open
    int m_nGain;                               // code 3 after open
    int m_nExposureResult;                     // code 7
};

// Sensor 0 stands for one that does not answer: the open still succeeds, writes nothing and frames
// can be read. Sensor 160 gets a gain alone and has no exposure to report, hence its -1.
TEST_F(CameraDriverTest, OpenIdentifiesTheSensorByAddressAndWritesItsStartSettings) {
    const SensorCase cases[] = {
        {118, 118, {kRate30, kExposure500, kGain44}, 44, 500},
        {160, 160, {Control(SIMCAM_CONTROL_GAIN, 20)}, 20, -1},
        {0, 0, {}, 0, -1},
    };
    for (const SensorCase& c : cases) {
        SCOPED_TRACE("sensor " + std::to_string(c.m_nSensor));
        Serve(c.m_nSensor);
        CCameraDeviceDriver driver;
        ASSERT_EQ(driver.Open("/dev/video0", nullptr, &kInfo), 0);
        EXPECT_EQ(m_poSensor->Writes(), c.m_asAtOpen);
        int16_t value = 0;
        EXPECT_EQ(driver.Control(eCAMERA_GET_GAIN, &value), c.m_nGain);
        EXPECT_EQ(driver.Control(eCAMERA_GET_EXPOSURE, &value), c.m_nExposureResult);
        // The result is also stored through the pointer, and so is the -1 of a sensor without
        // exposure control.
        EXPECT_EQ(value, c.m_nExposureResult);
        std::vector<char> frame(kFrame);
        EXPECT_EQ(driver.Read(frame.data(), kFrame, 0), 0);
        // The last byte shows that the frame arrived to its end and, through the frame number,
        // that it is the newest one.
        EXPECT_EQ(static_cast<uint8_t>(frame[kFrame - 1]),
                  static_cast<uint8_t>((kFrame - 1) * 7 + m_nFrames));
        EXPECT_EQ(driver.Close(), 0);
        // The next round replaces the sensor, so the server that points to it must stop first.
        m_poServer->Stop();
    }
}

// Intensities are fed one after the other; the level and the list of writes are compared once,
// after the last of them.
struct IntensityCase {
    int m_nSensor;
    int16_t m_nStartLevel;  // -1: the level the open left
    std::vector<int16_t> m_anIntensities;
    int16_t m_nLevel;
    std::vector<SimCameraWrite_t> m_asWritten;
};

// The two sensors step in opposite directions. For 118, which opens at level 10, three dark values
// of 54 go down to 7, while a bright 96 cannot pass level 19. For 160 a bright 130 goes down, from
// 2 to 0 in a single call, and a dark 20 cannot pass level 70. Values of 70 and 65 lie within the
// bands and write nothing.
TEST_F(CameraDriverTest, IntensityControlStepsTheLevelAndWritesOnlyOnAChange) {
    const IntensityCase cases[] = {
        // Each step writes its row: levels 9, 8 and 7.
        {118,
         -1,
         {54, 54, 54},
         7,
         {Control(SIMCAM_CONTROL_FRAME_RATE, 15), Control(SIMCAM_CONTROL_EXPOSURE, 275),
          Control(SIMCAM_CONTROL_GAIN, 45), Control(SIMCAM_CONTROL_FRAME_RATE, 15),
          Control(SIMCAM_CONTROL_EXPOSURE, 300), Control(SIMCAM_CONTROL_GAIN, 47),
          Control(SIMCAM_CONTROL_FRAME_RATE, 15), Control(SIMCAM_CONTROL_EXPOSURE, 325),
          Control(SIMCAM_CONTROL_GAIN, 48)}},
        {118, -1, {70}, 10, {}},
        {118, 19, {96}, 19, {}},
        {160, 70, {20}, 70, {}},
        {160, 2, {130}, 0, {Control(SIMCAM_CONTROL_GAIN, 0)}},
        {160, -1, {65}, 20, {}},
    };
    for (const IntensityCase& c : cases) {
        SCOPED_TRACE("sensor " + std::to_string(c.m_nSensor) + " from level " +
                     std::to_string(c.m_nStartLevel));
        Serve(c.m_nSensor);
        CCameraDeviceDriver driver;
        ASSERT_EQ(driver.Open("/dev/video0", nullptr, &kInfo), 0);
        if (c.m_nStartLevel >= 0) {
            // Sets the level without going through an intensity. This comes before ClearWrites, so
            // that the list compared below holds just what the intensity control wrote.
            CAMERA_SetLuxLevel(c.m_nStartLevel);
        }
        m_poSensor->ClearWrites();
        for (int16_t intensity : c.m_anIntensities) {
            EXPECT_EQ(driver.Control(eCAMERA_CONTROL_INTENSITY, &intensity), 0);
        }
        EXPECT_EQ(CAMERA_GetLuxLevel(), c.m_nLevel);
        EXPECT_EQ(m_poSensor->Writes(), c.m_asWritten);
        driver.Close();
        m_poServer->Stop();
    }
}

// The value after the call is part of the expectation, since some refusals overwrite the caller's
// variable and others leave it.
struct RefusedCase {
    int m_nSensor;
    unsigned int m_nCode;
    int16_t m_nValue;
    int16_t m_nValueAfter;
};

// On 118 the values 600, 20 and 101 are refused and stay in the variable. On 160 the exposure and
// frame rate codes are refused whatever the value, and -1 is put in its place: a set of 300 comes
// back as -1.
TEST_F(CameraDriverTest, OutOfRangeValuesAndCodesOfTheOtherSensorAreRefused) {
    const RefusedCase cases[] = {
        {118, eCAMERA_SET_EXPOSURE, 600, 600},
        {118, eCAMERA_SET_FRAME_RATE, 20, 20},
        {118, eCAMERA_SET_GAIN, 101, 101},
        {160, eCAMERA_GET_EXPOSURE, 5, -1},
        {160, eCAMERA_SET_EXPOSURE, 300, -1},
        {160, eCAMERA_SET_FRAME_RATE, 30, -1},
        {118, 11, 0, 0},
        {118, 14, 0, 0},
    };
    for (const RefusedCase& c : cases) {
        SCOPED_TRACE("sensor " + std::to_string(c.m_nSensor) + " code " + std::to_string(c.m_nCode));
        Serve(c.m_nSensor);
        CCameraDeviceDriver driver;
        ASSERT_EQ(driver.Open("/dev/video0", nullptr, &kInfo), 0);
        // Drops the start settings of the open; otherwise the check for an empty list below would
        // fail on them.
        m_poSensor->ClearWrites();
        int16_t value = c.m_nValue;
        EXPECT_EQ(driver.Control(c.m_nCode, &value), -1);
        EXPECT_EQ(value, c.m_nValueAfter);
        EXPECT_TRUE(m_poSensor->Writes().empty());
        driver.Close();
        m_poServer->Stop();
    }
}

// Follows one driver through off and on again. While it is off, reads and the gain query fail, but
// the power query still answers, so a caller can find out why.
TEST_F(CameraDriverTest, PowerOffRefusesReadsAndSettingsUntilPowerOn) {
    Serve(118);
    CCameraDeviceDriver driver;
    ASSERT_EQ(driver.Open("/dev/video0", nullptr, &kInfo), 0);
    int16_t value = 0;
    EXPECT_EQ(driver.Control(eCAMERA_POWER_OFF, nullptr), 0);
    // The value on the wire is the reverse of the power state: 1 switches the sensor off and 0
    // switches it on.
    EXPECT_EQ(m_poSensor->Writes().back(), (SimCameraWrite_t{eSIMCAMWRITE_POWER, 0, 1}));
    std::vector<char> frame(kFrame);
    testing::internal::CaptureStdout();
    EXPECT_EQ(driver.Read(frame.data(), kFrame, 0), -1);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("*** CameraPower Off at CAMERA_Read ***"),
              std::string::npos);
    EXPECT_EQ(driver.Control(eCAMERA_GET_GAIN, &value), -1);
    EXPECT_EQ(driver.Control(eCAMERA_GET_POWER, &value), 0);
    // The call that really switches the power on returns 1; a repeated one returns 0, which is no
    // failure.
    EXPECT_EQ(driver.Control(eCAMERA_POWER_ON, nullptr), 1);
    EXPECT_EQ(driver.Control(eCAMERA_POWER_ON, nullptr), 0);
    EXPECT_EQ(m_poSensor->Writes().back(), (SimCameraWrite_t{eSIMCAMWRITE_POWER, 0, 0}));
    EXPECT_EQ(driver.Read(frame.data(), kFrame, 0), 0);
}

// The port functions tell a time-out from a short frame by separate results, while the driver
// above them reports both as CAMERA_READ_FAILED. Both layers are tried with the same faults.
TEST_F(CameraDriverTest, ATimeOutOrAShortFrameIsAFailedReadAndTheBufferOfATimeOutIsUntouched) {
    Serve(118);
    const int file = Port_Camera_Open("/dev/video0");
    ASSERT_GE(file, 0);
    // The fill serves as a marker: if it is still whole after the time-out, not one byte was
    // written.
    std::vector<char> buffer(kFrame, 'x');
    m_poSensor->TimeOutReads(1);
    EXPECT_EQ(Port_Camera_Read(file, buffer.data(), kFrame), ePORTCAM_TIMEOUT);
    EXPECT_EQ(std::string(buffer.begin(), buffer.end()), std::string(kFrame, 'x'));
    EXPECT_EQ(Port_Camera_Read(file, buffer.data(), kFrame), ePORTCAM_FRAME);
    m_poSensor->ShortenReads(1);
    EXPECT_EQ(Port_Camera_Read(file, buffer.data(), kFrame), ePORTCAM_SHORT);
    EXPECT_EQ(Port_Camera_Close(file), 0);

    CCameraDeviceDriver driver;
    ASSERT_EQ(driver.Open("/dev/video0", nullptr, &kInfo), 0);
    std::fill(buffer.begin(), buffer.end(), 'y');
    m_poSensor->TimeOutReads(1);
    EXPECT_EQ(driver.Read(buffer.data(), kFrame, 0), CAMERA_READ_FAILED);
    EXPECT_EQ(std::string(buffer.begin(), buffer.end()), std::string(kFrame, 'y'));
    m_poSensor->ShortenReads(1);
    EXPECT_EQ(driver.Read(buffer.data(), kFrame, 0), CAMERA_READ_FAILED);
    // Each fault was set for one read, so this read succeeds and shows that a failed one does not
    // stop the stream.
    EXPECT_EQ(driver.Read(buffer.data(), kFrame, 0), 0);
}

// Each FailCalls makes the next call of one kind fail. The same operation is then tried again or
// its state queried, to show that the error came back as a result and left the driver usable.
TEST_F(CameraDriverTest, DeviceErrorsAreResultsAndTheProcessGoesOn) {
    Serve(118);
    CCameraDeviceDriver driver;
    m_poSensor->FailCalls(eCAMWIRE_S_FMT, 1);
    EXPECT_EQ(driver.Open("/dev/video0", nullptr, &kInfo), -1);
    ASSERT_EQ(driver.Open("/dev/video0", nullptr, &kInfo), 0);
    m_poSensor->FailCalls(eCAMWIRE_S_CTRL, 1);
    int16_t gain = 50;
    EXPECT_EQ(driver.Control(eCAMERA_SET_GAIN, &gain), -1);
    // The failed set to 50 must not show here: the gain is still the 44 written at open.
    EXPECT_EQ(driver.Control(eCAMERA_GET_GAIN, &gain), 44);
    m_poSensor->FailCalls(eCAMWIRE_READ, 1);
    std::vector<char> frame(kFrame);
    EXPECT_EQ(driver.Read(frame.data(), kFrame, 0), CAMERA_READ_FAILED);
    EXPECT_EQ(driver.Read(frame.data(), kFrame, 0), 0);
    m_poSensor->FailCalls(eCAMWIRE_REG_WRITE, 1);
    const std::string init = InitFile("RD: 0x3c\nREG_DAT:\n0x12,0x80,\nEND:\n");
    // A register line that cannot be written fails the whole open, unlike a line that is no
    // register, which is skipped.
    EXPECT_EQ(driver.Open("/dev/video0", init.c_str(), &kInfo), -1);
}

// Holds the writes caused by the file alone; the test adds the start settings, which follow them
// in all cases.
struct InitFileCase {
    const char* m_pcText;
    std::vector<SimCameraWrite_t> m_asWritten;  // before the start settings
};

// The RD line chooses the input: 0x3c gives 0 and 0x5d gives 1. With 0x99 no input is chosen and
// the register lines are not written either, yet the open succeeds. Register lines count between
// REG_DAT and END; in the third text the one before, the one after and the unreadable line leave
// no write.
TEST_F(CameraDriverTest, TheInitialisationFileSelectsTheInputAndWritesRegisterLinesAfterRegDat) {
    const SimCameraWrite_t input0 = {eSIMCAMWRITE_INPUT, 0, 0};
    const SimCameraWrite_t input1 = {eSIMCAMWRITE_INPUT, 0, 1};
    const SimCameraWrite_t reg12 = {eSIMCAMWRITE_REGISTER, 0x12, 0x80};
    const InitFileCase cases[] = {
        {"RD: 0x3c\nREG_DAT:\n0x12,0x80,\nEND:\n", {input0, reg12}},
        {"RD: 0x3c\n0x12,0x80,\nREG_DAT:\nEND:\n", {input0}},
        {"RD: 0x5d\nTAB_NAME: day\n0x12,0x80,\nREG_DAT:\n0x12,0x80,\nnot a "
         "register\n0x13,0x01,\nEND:\n0x14,0x02,\n",
         {input1, reg12, {eSIMCAMWRITE_REGISTER, 0x13, 0x01}}},
        {"RD: 0x99\nREG_DAT:\n0x12,0x80,\nEND:\n", {}},
    };
    for (const InitFileCase& c : cases) {
        SCOPED_TRACE(c.m_pcText);
        Serve(118);
        const std::string init = InitFile(c.m_pcText);
        CCameraDeviceDriver driver;
        ASSERT_EQ(driver.Open("/dev/video0", init.c_str(), &kInfo), 0);
        std::vector<SimCameraWrite_t> expected = c.m_asWritten;
        // The start settings come last, so the register values of the file are already in place
        // when they are written.
        expected.insert(expected.end(), {kRate30, kExposure500, kGain44});
        EXPECT_EQ(m_poSensor->Writes(), expected);
        driver.Close();
        m_poServer->Stop();
    }
}

TEST_F(CameraDriverTest, WithoutTheSimulatedCameraTheOpenFailsAfterItsBoundedWait) {
    CCameraDeviceDriver driver;
    testing::internal::CaptureStdout();
    EXPECT_EQ(driver.Open("/dev/video0", nullptr, &kInfo), -1);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("Cannot open '/dev/video0'"), std::string::npos);
    int16_t value = 0;
    // Even the power query, which a switched-off camera still answers, fails when the open did not
    // succeed.
    EXPECT_EQ(driver.Control(eCAMERA_GET_POWER, &value), -1);
    std::vector<char> frame(kFrame);
    EXPECT_EQ(driver.Read(frame.data(), kFrame, 0), -1);
}

// The capture means beside the frame read: the read buffer with a read that does not wait, and
// the memory-mapped buffers, of which the camera must grant at least two.
TEST_F(CameraDriverTest, TheReadBufferTakesAFrameWithoutTheReadsWait) {
    Serve(118);
    const int file = Port_Camera_Open("/dev/video0");
    ASSERT_GE(file, 0);
    testing::internal::CaptureStderr();
    // Without Port_Camera_Init_Read there is no memory to read into, and the call fails with error
    // 22 (EINVAL).
    EXPECT_EQ(Port_Read_Frame(file), ePORTCAM_FAILED) << "no read buffer yet";
    EXPECT_NE(testing::internal::GetCapturedStderr().find("read error 22, Invalid argument"),
              std::string::npos);

    ASSERT_EQ(Port_Camera_Init_Read(kFrame), 0);
    int length = 0;
    // The pointer is fetched once and used for all frames below, so the reads must fill the same
    // memory until the close.
    const uint8_t* frame = static_cast<const uint8_t*>(Port_Camera_Read_Buffer(&length));
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(length, kFrame);
    // Faults are set for one read each and the rows run in order on one open file. The rows after
    // a fault therefore show that the next read recovers. Results are 1 for a frame, 0 for none
    // ready, and a port error otherwise.
    struct Case {
        const char* what;
        void (*fault)(CSimCameraSensor*);
        int result;
    } const cases[] = {
        {"a frame", [](CSimCameraSensor*) {}, 1},
        {"none ready", [](CSimCameraSensor* sensor) { sensor->TimeOutReads(1); }, 0},
        {"the next frame", [](CSimCameraSensor*) {}, 1},
        {"cut short", [](CSimCameraSensor* sensor) { sensor->ShortenReads(1); }, ePORTCAM_SHORT},
        {"a failed call", [](CSimCameraSensor* sensor) { sensor->FailCalls(eCAMWIRE_READ, 1); },
         ePORTCAM_FAILED},
        {"a frame again", [](CSimCameraSensor*) {}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.fault(m_poSensor.get());
        const int frames = m_nFrames;
        // Keeps the messages of the expected failures out of the test's output; the text itself is
        // not checked.
        testing::internal::CaptureStderr();
        EXPECT_EQ(Port_Read_Frame(file), c.result);
        testing::internal::GetCapturedStderr();
        if (c.result == 1) {
            // One successful read takes exactly one new frame, and the last byte proves that the
            // buffer holds this one and not its predecessor.
            EXPECT_EQ(m_nFrames, frames + 1);
            EXPECT_EQ(frame[kFrame - 1], static_cast<uint8_t>((kFrame - 1) * 7 + m_nFrames));
        }
    }
    EXPECT_EQ(Port_Camera_Close(file), 0);
    // The close releases the read buffer, so the earlier pointer must not be used after it.
    EXPECT_EQ(Port_Camera_Read_Buffer(&length), nullptr);
    EXPECT_EQ(length, 0);
}

// The rows reuse one open file without releasing the buffers between them. The mapped count must
// follow the latest call: 3, then 2, and 0 once a grant of 1 is refused.
TEST_F(CameraDriverTest, MemoryMappedBuffersNeedAtLeastTwo) {
    struct Case {
        int granted;  // at most, by the camera
        int result;
        int mapped;
    } const cases[] = {{3, 0, 3}, {2, 0, 2}, {1, -1, 0}, {0, -1, 0}};
    Serve(118);
    const int file = Port_Camera_Open("/dev/video0");
    ASSERT_GE(file, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.granted) + " granted");
        m_poSensor->LimitBuffers(c.granted);
        testing::internal::CaptureStderr();
        EXPECT_EQ(camera_init_mmap(file, "/dev/video0"), c.result);
        const std::string text = testing::internal::GetCapturedStderr();
        EXPECT_EQ(Port_Camera_Mapped_Buffers(), c.mapped);
        // Success prints nothing, so the whole text is compared and not just searched.
        EXPECT_EQ(text, c.result == 0 ? "" : "Insufficient buffer memory on /dev/video0\n");
    }
    m_poSensor->LimitBuffers(3);
    // The grant of 3 is enough, so the failure comes from querying a buffer. Error 5 is EIO.
    m_poSensor->FailCalls(eCAMWIRE_QUERYBUF, 1);
    testing::internal::CaptureStderr();
    EXPECT_EQ(camera_init_mmap(file, "/dev/video0"), -1);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("VIDIOC_QUERYBUF error 5"), std::string::npos);
    EXPECT_EQ(Port_Camera_Mapped_Buffers(), 0) << "a half-mapped set is released";
    // The same file must accept a new set after the failed one, which would not show a leftover
    // from it otherwise.
    ASSERT_EQ(camera_init_mmap(file, "/dev/video0"), 0);
    Port_Camera_Uninit();
    EXPECT_EQ(Port_Camera_Mapped_Buffers(), 0);
    EXPECT_EQ(Port_Camera_Close(file), 0);
}

// errno_exit ends the process at once with status 1 (what the supervisor answers with the stop
// sequence), without running exit handlers that a service's other threads could hold up.
TEST(CameraErrnoExit, PrintsTheCallAndEndsWithStatusOneAtOnce) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    // Empties the stdio buffers before the fork; text still waiting in them would be copied into
    // the child and could turn up in the pipe.
    fflush(nullptr);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        dup2(fds[1], STDERR_FILENO);
        dup2(fds[1], STDOUT_FILENO);
        close(fds[0]);
        // Would add its line to the pipe if exit handlers ran; the exact comparison at the end
        // would then fail.
        atexit([] { fputs("exit handler ran\n", stderr); });
        // Has no newline and so waits in the buffer of stdout. Its place in the expected text
        // shows that errno_exit writes out such text before its own message.
        printf("buffered ");
        errno = ENOSPC;
        errno_exit("VIDIOC_I2C_W");
    }
    // The parent must give up its write end, or the read loop below would never see the end of the
    // pipe after the child is gone.
    close(fds[1]);
    std::string text;
    char block[256];
    for (ssize_t got; (got = read(fds[0], block, sizeof(block))) > 0;)
        text.append(block, static_cast<size_t>(got));
    close(fds[0]);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    // Separates a normal exit from an end by a signal, for which WEXITSTATUS has no meaning.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_EQ(text, "buffered VIDIOC_I2C_W error 28, No space left on device\n");
}

}  // namespace

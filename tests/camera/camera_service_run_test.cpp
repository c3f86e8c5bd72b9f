// "/Camera" with the simulated robot "/DAS" and its camera: grabs published with the ceiling at
// the robot's true pose, the state, the settings that reach the driver, the exposure loop that
// brings a dark and a bright ceiling into range, and a camera that is not there.
#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "camera/ceiling_renderer.h"
#include "camera/sim_camera_host.h"
#include "catalog/camera_service_message.h"
#include "catalog/das_service_message.h"
#include "config/parameter_list.h"
#include "config/port_map.h"
#include "osal/host.h"
#include "support/port_map_fixture.h"
#include "support/received_frame.h"
#include "support/service_process.h"
#include "world/room_reader.h"

namespace {

// Runs the camera service in a forked process, mostly together with the simulated robot that
// supplies the camera, and talks to it from the test through the mailbox "/Probe". A test starts
// the services with a ceiling, sends requests and waits for the publications that answer them,
// then finalizes the services. The simulator's frames.csv links the two sides: it records pose and
// settings for the frames, against which images and settings are checked. The time scale and port
// map are set up before the tests, so the child inherits both.
constexpr int kSeed = 5;
constexpr int kPixels = CAMERA_IMAGE_WIDTH * CAMERA_IMAGE_HEIGHT;

// Set during static initialisation, ahead of the port map below and of any fork, so that the
// service processes inherit the variable.
const bool g_bScaled = [] {
    setenv("CLEANER_TIME_SCALE", "4", 1);
    return true;
}();

const bool g_bPortMap = test_support::BuildPortMapForAllTests(R"(<QVRP>
  <nodeTable><node name="/S" id="1"/></nodeTable>
  <serviceTable>
    <service name="/DAS" class="CSimDasService" node="/S" id="30" mail_size="2048" mailbox_size="65536"/>
    <service name="/Camera" class="CCameraService" id="22" mail_size="4096" mailbox_size="65536"/>
    <service name="/Probe" class="CTestProbe" id="40" mail_size="160000" mailbox_size="2000000"/>
  </serviceTable>
  <topicTable>
    <topic name="Sensor" id="2" publisher="/DAS"/>
    <topic name="DasEvent" id="3"/>
    <topic name="ExtSensor" id="4"/>
    <topic name="CameraGrabImage" id="33" publisher="/Camera"/>
    <topic name="CameraState" id="34" publisher="/Camera"/>
  </topicTable>
</QVRP>)",
                                                              "/S");

std::string OnHost(const std::string& robotPath) {
    char path[PATH_MAX];
    return HOST_ResolvePath(robotPath.c_str(), path, sizeof(path));
}

// The service's room file and the test's own parse both use this text, so the two sides build the
// same scene.
std::string RoomText(const std::string& ceiling) {
    return "size 5000 4000\nwall 3000 0 3000 1500\nstart 1500 2000 30\n" + ceiling + "\n";
}

// Rows of frames.csv, column -> value.
std::vector<std::map<std::string, double>> FrameRows() {
    // The first line supplies the column names and the others are read by position. Fields beyond
    // the named columns are dropped; a field that is not a number makes std::stod throw.
    std::ifstream in(OnHost("/usr/data/sim/frames.csv"));
    std::vector<std::string> names;
    std::vector<std::map<std::string, double>> rows;
    std::string line;
    for (bool header = true; std::getline(in, line); header = false) {
        std::stringstream fields(line);
        std::map<std::string, double> row;
        std::string field;
        for (size_t i = 0; std::getline(fields, field, ','); ++i) {
            if (header) {
                names.push_back(field);
            } else if (i < names.size()) {
                row[names[i]] = std::stod(field);
            }
        }
        if (!header) {
            rows.push_back(row);
        }
    }
    return rows;
}

// Owns the service process through m_nPid, where -1 means that none is running. Start and Stop
// must come in pairs, also within a loop.
class CameraServiceRunTest : public test_support::MailboxTest {
protected:
    void TearDown() override {
        // Reached with a live process when an assertion left the test before its Stop. It is
        // killed here so that it cannot disturb the next test.
        if (m_nPid > 0) {
            std::vector<pid_t> left = {m_nPid};
            test_support::KillLeftOver(&left);
        }
        test_support::MailboxTest::TearDown();
    }

    // The camera service, with the simulated robot in a room of that ceiling unless it is empty.
    void Start(const std::string& ceiling, int sensor = 118) {
        ASSERT_TRUE(g_bScaled && g_bPortMap);
        // The simulated camera belongs to "/DAS", so an empty ceiling starts "/Camera" without a
        // device to open.
        m_vecNames = ceiling.empty() ? std::vector<std::string>{"/Camera"}
                                     : std::vector<std::string>{"/DAS", "/Camera"};
        std::ofstream(OnHost("/room.room")) << RoomText(ceiling);
        // Removes the rows of an earlier start, since tests compare the number of rows with their
        // own grabs.
        unlink(OnHost("/usr/data/sim/frames.csv").c_str());
        const std::map<std::string, std::map<std::string, std::string>> parameters = {
            {"/DAS",
             {{"ROOM", "/room.room"},
              {"SEED", std::to_string(kSeed)},
              {"TIME_LIMIT", "0"},
              {"CAMERA_SENSOR", std::to_string(sensor)}}},
            {"/Camera", {{"CameraDeviceName", "/dev/video0"}, {"CameraInitFileName", "/none.txt"}}},
        };
        // Empties the stdio buffers, so that the child does not inherit pending text and print it
        // a second time.
        fflush(nullptr);
        m_nPid = fork();
        if (m_nPid == 0) {
            // The parameters are added in the child alone. The parent's port map stays as it was,
            // and a later Start does not pile its values on those of the one before.
            for (const auto& service : parameters) {
                CParameterList* list =
                    CPortMap::GetInstance()->GetServiceParameterList(service.first.c_str());
                for (const auto& parameter : service.second) {
                    list->AddParameter(parameter.first.c_str(), parameter.second.c_str());
                }
            }
            // The child must not come back from here, or it would carry on with the test as a
            // second copy of it.
            test_support::RunServicesAndExit(m_vecNames);
        }
        ASSERT_EQ(0, AServiceMessage("/Probe", "/Camera", 0).Subscribe("/Probe", "CameraGrabImage", 0, 0, 0));
        ASSERT_EQ(0, AServiceMessage("/Probe", "/Camera", 0).Subscribe("/Probe", "CameraState", 0, 0, 0));
    }

    // A clean end is part of each test: the finalize messages must be accepted and the process
    // must exit with 0. Setting m_nPid to -1 then tells TearDown that nothing is left to kill.
    void Stop() {
        for (const std::string& name : m_vecNames) {
            EXPECT_EQ(0, AServiceMessage("/Probe", name.c_str(), 0).Finalize(0)) << name;
        }
        EXPECT_EQ(0, test_support::AwaitExit(m_nPid));
        m_nPid = -1;
    }

    // The next publication of the topic (other frames are skipped); false when none came.
    template <typename T>
    bool Next(const char* topic, int id, T* record) {
        // Publications are told apart by topic and id, and one too short for the record is
        // skipped, so the copy never reads past the payload. The wait applies to each receive, not
        // to the whole search.
        const int topicId = CPortMap::GetInstance()->GetTopicId(topic);
        for (;;) {
            test_support::ReceivedFrame_t frame = test_support::ReceiveMessage("/Probe", 60000);
            if (frame.nType == 0) {
                return false;
            }
            if (frame.nType == eMSGTYPE_FRAME_PUBLISH && frame.nFrameParam == topicId && frame.nId == id &&
                frame.vecPayload.size() >= sizeof(T)) {
                std::memcpy(record, frame.vecPayload.data(), sizeof(T));
                return true;
            }
        }
    }

    // If the request cannot be sent, the wait is skipped and the result is false at once.
    bool Grab(CameraServiceGrabImage_t* image) {
        return m_oCamera.SendRequestGrab() >= 0 &&
               Next("CameraGrabImage", eCAMERASERVICE_PUBLISH_GRABIMAGE, image);
    }

    bool State(CamearaServiceState_t* state) {
        return m_oCamera.SendRequestCamState() >= 0 &&
               Next("CameraState", eCAMERASERVICE_PUBLISH_CAMSTATE, state);
    }

    CCameraServiceMessage m_oCamera{"/Probe", "/Camera"};
    pid_t m_nPid = -1;
    std::vector<std::string> m_vecNames;
};

// Averages the absolute difference over the brightness bytes. Images that differ by one grey level
// at every pixel give 1.0, and the order of the two does not matter.
double MeanDifference(const uint8_t* a, const uint8_t* b) {
    double sum = 0.0;
    for (int i = 0; i < kPixels; ++i) {
        sum += std::abs(static_cast<int>(a[i]) - static_cast<int>(b[i]));
    }
    return sum / kPixels;
}

// Renders each frame a second time from the pose, settings and frame number the simulator
// recorded, and compares it with the published image. A wrong pose, gain or noise seed would show
// as a larger difference.
TEST_F(CameraServiceRunTest, AGrabPublishesTheCeilingAtTheTruePoseTheSimulatorRecorded) {
    const std::string ceiling = "ceiling plaster height=2500 lamps=3 vents=1 beams=1";
    Start(ceiling);
    // The robot turns on the spot while it is filmed.
    CDataAccessServiceMessage("/Probe", "/DAS").DasSendWheelVelocity(0, 20);
    auto image = std::make_unique<CameraServiceGrabImage_t>();
    std::vector<CameraServiceGrabImage_t> grabs;
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(Grab(image.get()));
        // The record is reused for the next grab, so each image is copied before it is
        // overwritten.
        grabs.push_back(*image);
        usleep(100000);
    }
    // The services end before frames.csv is read, so no further row can appear between the grabs
    // and the count below.
    Stop();

    CRoom room;
    std::string error;
    ASSERT_EQ(0, CRoomReader::Parse(RoomText(ceiling), "room", &room, &error)) << error;
    CCeilingScene scene(room, kSeed);
    CCeilingRenderer renderer(scene, SimCameraModel_t());
    const std::vector<std::map<std::string, double>> rows = FrameRows();
    ASSERT_EQ(rows.size(), grabs.size());
    std::vector<uint8_t> rendered(kPixels);
    for (size_t i = 0; i < grabs.size(); ++i) {
        SCOPED_TRACE("frame " + std::to_string(i + 1));
        const CameraServiceGrabImage_t& grab = grabs[i];
        EXPECT_EQ(grab.nWidth, 320);
        EXPECT_EQ(grab.nHeight, 240);
        EXPECT_EQ(grab.nBytesPerPixel, 2);
        // With two bytes per pixel, the first kPixels bytes are brightness and the rest is colour.
        // Its first and last byte are 128, the neutral value of a grey image.
        EXPECT_EQ(grab.aucPixel[kPixels], 128);
        EXPECT_EQ(grab.aucPixel[2 * kPixels - 1], 128);
        // A copy, because operator[] needs a map it may change; a column that is missing would
        // read as 0.
        std::map<std::string, double> row = rows[i];
        const SimCameraSettings_t settings = {static_cast<int>(row["sensor"]), static_cast<int>(row["gain"]),
                                              static_cast<int>(row["exposure"]),
                                              static_cast<int>(row["frame_rate"]), false};
        const SimPose_t pose = {row["x"], row["y"], row["theta"]};
        // The noise depends on the seed and the frame number, so the same pair repeats the
        // simulator's noise and it cancels out in the comparison.
        renderer.Render(pose, CSimCameraSensor::Response(settings),
                        CSimCameraHost::NoiseSeed(kSeed, static_cast<int>(row["frame"])), rendered.data());
        EXPECT_LT(MeanDifference(grab.aucPixel, rendered.data()), 0.5);
        // Elsewhere the ceiling looks different: the frame is of this pose.
        const SimPose_t elsewhere = {pose.m_dX + 300.0, pose.m_dY, pose.m_dTheta + 20.0};
        renderer.Render(elsewhere, CSimCameraSensor::Response(settings),
                        CSimCameraHost::NoiseSeed(kSeed, static_cast<int>(row["frame"])), rendered.data());
        // The counter-check: a pose 300 further in x and turned by 20 must differ clearly,
        // otherwise the small difference above would prove nothing about the pose.
        EXPECT_GT(MeanDifference(grab.aucPixel, rendered.data()), 3.0);
    }
    EXPECT_NE(rows.front().at("theta"), rows.back().at("theta"));
}

// Settings return no answer of their own, so each group is followed by a state request or a grab
// whose publication shows the effect. The steps build on one another and cannot be reordered.
TEST_F(CameraServiceRunTest, StateAndSettingsReachTheDriver) {
    Start("ceiling tiles angle=20");
    CamearaServiceState_t state;
    ASSERT_TRUE(State(&state));
    EXPECT_EQ(state.nGain, 44);
    EXPECT_EQ(state.nPower, 1);
    EXPECT_EQ(state.nExposureTime, 500);
    EXPECT_EQ(state.nWidth, 320);
    EXPECT_EQ(state.nHeight, 240);
    EXPECT_EQ(state.nReserved, 0);

    m_oCamera.SendSetGain(60);
    m_oCamera.SendSetExposureTime(300);
    ASSERT_TRUE(State(&state));
    EXPECT_EQ(state.nGain, 60);
    EXPECT_EQ(state.nExposureTime, 300);

    // An intensity far too dark moves the level from 10 to 9: 15 frames, exposure 275, gain 45.
    m_oCamera.SendAvgIntensity(20);
    // Sent after the intensity, whose new level sets 15 frames, so it replaces the rate alone: the
    // recorded frame has rate 30 with the level's exposure 275 and gain 45. The gain 60 and
    // exposure 300 set by hand did not move the level from 10.
    m_oCamera.SendSetFrameRate(30);
    auto image = std::make_unique<CameraServiceGrabImage_t>();
    ASSERT_TRUE(Grab(image.get()));
    ASSERT_TRUE(State(&state));
    EXPECT_EQ(state.nGain, 45);
    EXPECT_EQ(state.nExposureTime, 275);
    const std::vector<std::map<std::string, double>> rows = FrameRows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].at("frame_rate"), 30);
    EXPECT_EQ(rows[0].at("exposure"), 275);
    EXPECT_EQ(rows[0].at("gain"), 45);

    m_oCamera.SendSetCamPower(0);
    ASSERT_TRUE(State(&state));
    EXPECT_EQ(state.nPower, 0);
    // With the power off a grab is still answered, by an image of size 0 by 0, so a requester does
    // not wait in vain.
    ASSERT_TRUE(Grab(image.get()));
    EXPECT_EQ(image->nWidth, 0);
    EXPECT_EQ(image->nHeight, 0);
    m_oCamera.SendSetCamPower(1);
    ASSERT_TRUE(Grab(image.get()));
    EXPECT_EQ(image->nWidth, 320);
    Stop();
}

TEST_F(CameraServiceRunTest, ReturningTheMeanIntensityBringsDarkAndBrightCeilingsIntoRange) {
    // Each sensor's rule leaves frames alone within its own band: 55-95 (OV7675), 50-80 (POA030R).
    struct Case {
        const char* pcCeiling;
        int nSensor;
        int nLow, nHigh;
    };
    const Case cases[] = {
        {"ceiling plaster light=0.3", 118, 55, 95},
        {"ceiling boards light=3.5", 118, 55, 95},
        {"ceiling plaster light=0.3", 160, 50, 80},
        {"ceiling tiles light=2.5", 160, 50, 80},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.pcCeiling) + ", sensor " + std::to_string(c.nSensor));
        Start(c.pcCeiling, c.nSensor);
        auto image = std::make_unique<CameraServiceGrabImage_t>();
        int first = -1, mean = -1;
        // Closes the control loop: the mean of each image goes back as the intensity, and the next
        // grab shows the corrected exposure. 40 rounds leave room for a level that moves in small
        // steps.
        for (int i = 0; i < 40; ++i) {
            ASSERT_TRUE(Grab(image.get()));
            int64_t sum = 0;
            for (int p = 0; p < kPixels; ++p) {
                sum += image->aucPixel[p];
            }
            mean = static_cast<int>(sum / kPixels);
            first = first < 0 ? mean : first;
            m_oCamera.SendAvgIntensity(static_cast<short>(mean));
        }
        // The first image must lie outside the band; if it began inside, the test would pass
        // without the control doing anything.
        EXPECT_TRUE(first < c.nLow || first > c.nHigh) << first;
        EXPECT_GE(mean, c.nLow);
        EXPECT_LE(mean, c.nHigh);
        // The next case needs another sensor and ceiling, which are fixed at the start, so the
        // services are ended and started anew.
        Stop();
    }
}

TEST_F(CameraServiceRunTest, WithoutTheCameraAGrabPublishesNoImage) {
    Start("");
    auto image = std::make_unique<CameraServiceGrabImage_t>();
    ASSERT_TRUE(Grab(image.get()));
    EXPECT_EQ(image->nWidth, 0);
    EXPECT_EQ(image->nHeight, 0);
    CamearaServiceState_t state;
    ASSERT_TRUE(State(&state));
    // -1 is the driver's answer when the device never opened; it differs from 0 for switched off
    // and 1 for on.
    EXPECT_EQ(state.nPower, -1);
    Stop();
}

}  // namespace

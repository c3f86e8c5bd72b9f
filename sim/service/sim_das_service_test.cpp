#include "service/sim_das_service.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "catalog/das_service_message.h"
#include "catalog/planning_service_message.h"
#include "message/service_message.h"
#include "osal/host.h"
#include "service/sim_das_request.h"
#include "service/sim_service_test_support.h"

using namespace sim_service_test;

namespace {

const char kOpenRoom[] = "size 4000 2000\nstart 500 1000 0\n";

class SimDasService : public CServiceTest {
protected:
    void SetUp() override {
        CServiceTest::SetUp();
        m_strOutput =
            std::string("/usr/data/sim/") + ::testing::UnitTest::GetInstance()->current_test_info()->name();
    }

    void Start(const std::string& roomText, Parameters_t parameters) {
        if (!roomText.empty()) {
            const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
            parameters["ROOM"] = WriteRoom(name + ".room", roomText);
        }
        parameters["OUTPUT_FOLDER"] = m_strOutput;
        StartServices({"/DAS"}, {{"/DAS", parameters}});
    }

    int Stop() { return StopServices(); }

    // The 3 x 3 m room with the robot facing its dock 410 mm before the contacts, in lockstep,
    // with the run's own parameters beside those.
    void StartFacingTheDock(Parameters_t parameters) {
        parameters["MODE"] = "lockstep";
        parameters["LOCKSTEP_WAIT_MS"] = "60000";
        Start("size 3000 3000\ndock 1500 120 90\nstart 1500 700 -90\n", parameters);
    }

    std::string Output(const char* name) const { return OnHost(m_strOutput + "/" + name); }

    // Receives until a DasEvent of that code; its bits, or -1.
    static int64_t AwaitDasEvent(uint32_t code) {
        Frame_t frame;
        DasEvent_t event;
        while (Receive(&frame)) {
            if (Publication(frame, "DasEvent", &event) && event.m_nEventType == code) {
                return event.m_nEventParam;
            }
        }
        return -1;
    }

    std::string m_strOutput;
    CDataAccessServiceMessage m_oDas{"/Probe", "/DAS"};
};

// Counted in simulated time, in lockstep, so that the machine's load cannot change the figures:
// each packet is 20 ms of simulated time, and every fifth brings an "ExtSensor" record.
TEST_F(SimDasService, PublishesFiftySensorPacketsAndTenExtSensorRecordsPerSimulatedSecond) {
    ASSERT_EQ(0, Subscribe("Sensor"));
    ASSERT_EQ(0, Subscribe("ExtSensor"));
    Start(kOpenRoom, {{"MODE", "lockstep"}, {"LOCKSTEP_WAIT_MS", "60000"}, {"TIME_LIMIT", "0"}});
    const int seconds = 4;
    int packets = 0;
    int extSensors = 0;
    Frame_t frame;
    SensorData_t sensor;
    SensorRawDataForDiagnosis_t extSensor;
    while (packets < 50 * seconds && Receive(&frame, 60000)) {
        if (Publication(frame, "Sensor", &sensor)) {
            ++packets;
            ASSERT_EQ(0, m_oDas.DasSendWheelVelocity(0, 0));
        }
        extSensors += Publication(frame, "ExtSensor", &extSensor) ? 1 : 0;
    }
    ASSERT_EQ(50 * seconds, packets);
    // The last packet's record may still be on its way.
    EXPECT_GE(extSensors, 10 * seconds - 1);
    EXPECT_LE(extSensors, 10 * seconds);
    EXPECT_EQ(0, Stop());

    const auto rows = ReadCsv(Output("trace.csv"));
    ASSERT_GE(rows.size(), static_cast<size_t>(50 * seconds));
    for (int tick = 0; tick < 50 * seconds; ++tick) {
        ASSERT_EQ(std::to_string(tick), rows[tick].at("tick"));
        ASSERT_NEAR((tick + 1) * 0.02, std::stod(rows[tick].at("t_s")), 1e-9) << tick;
    }
}

TEST_F(SimDasService, TwoHundredMillimetresPerSecondForTwoHundredFiftyStepsDrivesOneMetre) {
    ASSERT_EQ(0, Subscribe("Sensor"));
    Start(kOpenRoom, {{"MODE", "lockstep"}, {"LOCKSTEP_WAIT_MS", "60000"}, {"TIME_LIMIT", "0"}});
    SensorData_t sensor;
    for (int packet = 0; packet <= 250; ++packet) {
        ASSERT_TRUE(NextSensor(&sensor, nullptr)) << packet;
        ASSERT_EQ(0, m_oDas.DasSendWheelVelocity(packet < 250 ? 200 : 0, 0));
    }
    ASSERT_EQ(0, Stop());

    const auto rows = ReadCsv(Output("trace.csv"));
    ASSERT_GE(rows.size(), 251u);
    EXPECT_NEAR(1000.0, std::stod(rows[250].at("x_mm")) - std::stod(rows[0].at("x_mm")), 5.0);
    EXPECT_NEAR(1000.0, std::stod(rows[250].at("y_mm")), 0.5);
    for (int tick = 1; tick <= 250; ++tick) {
        ASSERT_EQ("200", rows[tick].at("v_cmd_mm_s")) << tick;
        ASSERT_FALSE(rows[tick - 1].at("latency_ms").empty()) << "packet " << tick - 1 << " unanswered";
    }
    const std::string summary = ReadText(Output("summary.json"));
    EXPECT_EQ("251", JsonValue(summary, "wheel_commands"));
    EXPECT_EQ("0", JsonValue(summary, "lockstep_misses"));
    EXPECT_EQ("finalized", JsonValue(summary, "end_reason"));
}

// The progress file is written whole every second. Its writing stands still here (its temporary
// file is a pipe nobody reads, as a rename waits for a busy machine's journal): the packets go
// on all the same, and the file follows once it can be written.
TEST_F(SimDasService, APacketNeverWaitsForTheProgressFileToBeWritten) {
    ASSERT_EQ(0, Subscribe("Sensor"));
    std::error_code failure;
    std::filesystem::create_directories(OnHost(m_strOutput), failure);
    ASSERT_FALSE(failure) << failure.message();
    const std::string pipe = Output("progress.json.part");
    ASSERT_EQ(0, mkfifo(pipe.c_str(), 0600)) << std::strerror(errno);
    Start(kOpenRoom, {{"MODE", "lockstep"}, {"LOCKSTEP_WAIT_MS", "60000"}, {"TIME_LIMIT", "0"}});
    SensorData_t sensor;
    int packets = 0;
    for (; packets < 50 * 3; ++packets) {
        if (!NextSensor(&sensor, nullptr)) {
            break;
        }
        ASSERT_EQ(0, m_oDas.DasSendWheelVelocity(0, 0));
    }
    // The writer may go on now; the pipe stays open for it until the service has stopped.
    const int reader = open(pipe.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0) << std::strerror(errno);
    EXPECT_EQ(50 * 3, packets) << "the packets stopped at the first progress file";
    EXPECT_EQ(0, Stop());
    close(reader);
    EXPECT_EQ(std::to_string(packets / 50) + ".0", JsonValue(ReadText(Output("progress.json")), "t"));
}

TEST_F(SimDasService, DrivingIntoAWallGivesOneFrontBumpAtContactOnsetAndNoPenetration) {
    ASSERT_EQ(0, Subscribe("Sensor"));
    ASSERT_EQ(0, Subscribe("DasEvent"));
    // The wall is 630 mm ahead of the bumper.
    Start("size 1200 1000\nstart 400 500 0\n",
          {{"MODE", "lockstep"}, {"LOCKSTEP_WAIT_MS", "60000"}, {"TIME_LIMIT", "0"}});
    const int pushTicks = 5;  // fewer than a stall or a repeated bump needs
    int bumpPacket = -1;
    int bumps = 0;
    SensorData_t sensor;
    for (int packet = 0; bumpPacket < 0 || packet <= bumpPacket + 30; ++packet) {
        ASSERT_LT(packet, 400) << "no bump";
        std::vector<DasEvent_t> events;
        ASSERT_TRUE(NextSensor(&sensor, &events)) << packet;
        for (const DasEvent_t& event : events) {
            if (event.m_nEventType == eDASEVENT_BUMPER) {
                ++bumps;
                EXPECT_EQ(0x10u, event.m_nEventParam);
                bumpPacket = bumpPacket < 0 ? packet : bumpPacket;
            }
        }
        // Then the robot backs away: the shell springs back, and no repeat of the bump comes.
        const bool pushing = bumpPacket < 0 || packet < bumpPacket + pushTicks;
        ASSERT_EQ(0, m_oDas.DasSendWheelVelocity(pushing ? 200 : -100, 0));
    }
    ASSERT_EQ(0, Stop());

    EXPECT_EQ(1, bumps);
    const auto rows = ReadCsv(Output("trace.csv"));
    ASSERT_GT(rows.size(), static_cast<size_t>(bumpPacket));
    EXPECT_EQ("0", rows[bumpPacket - 1].at("contact_side"));
    EXPECT_EQ("1", rows[bumpPacket].at("contact_side"));
    double farthest = 0.0;
    for (const auto& row : rows) {
        farthest = std::max(farthest, std::stod(row.at("x_mm")));
    }
    EXPECT_NEAR(1200.0 - 170.0, farthest, 0.5);
    const std::string summary = ReadText(Output("summary.json"));
    EXPECT_EQ("0", JsonValue(summary, "penetrations"));
    EXPECT_EQ("1", JsonValue(summary, "bumps"));
    EXPECT_EQ("1", JsonValue(summary, "collisions"));
}

TEST_F(SimDasService, AnswersCurrentStateAndEverySensorInitAtOnce) {
    ASSERT_EQ(0, Subscribe("Sensor"));
    ASSERT_EQ(0, Subscribe("DasEvent"));
    Start("size 4000 4000\nstart 2000 2000 0\nrobot noise=0\n", {{"MODE", "realtime"}, {"TIME_LIMIT", "0"}});
    SensorData_t sensor;
    ASSERT_TRUE(NextSensor(&sensor, nullptr));

    ASSERT_EQ(0, m_oDas.DasSendRequestCurrentState());
    EXPECT_EQ(0x04300000, AwaitDasEvent(eDASEVENT_RESPONSE_STATE));

    struct Case {
        uint32_t nMode;
        bool bPose;
        PoseData_t sPose;
        bool bMovesOdometry;
        int32_t anExpected[3];  // x, y mm; theta in hundredths of a degree
    };
    const Case cases[] = {
        {eDASEVENTPARAM_SENSORINIT_POSE, true, {1000.0f, -250.0f, 90.0f}, true, {1000, -250, 9000}},
        {eDASEVENTPARAM_SENSORINIT_POSE_MAPREUSE, false, {}, true, {550, 50, 0}},
        {eDASEVENTPARAM_SENSORINIT_GYROONLY, false, {}, false, {}},
        {eDASEVENTPARAM_SENSORINIT_MAPREUSE, false, {}, false, {}},
        {eDASEVENTPARAM_SENSORINIT_MOP, false, {}, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nMode);
        ASSERT_EQ(0, m_oDas.DasRequestSensorInit(static_cast<int>(c.nMode), c.bPose ? &c.sPose : nullptr));
        EXPECT_EQ(c.nMode, AwaitDasEvent(eDASEVENT_SENSORINIT));
        ASSERT_TRUE(NextSensor(&sensor, nullptr));
        if (c.bMovesOdometry) {
            EXPECT_EQ(c.anExpected[0], sensor.m_nOdometryXmm);
            EXPECT_EQ(c.anExpected[1], sensor.m_nOdometryYmm);
            EXPECT_EQ(c.anExpected[2], sensor.m_nOdometryTheta);
            EXPECT_EQ(c.anExpected[0], sensor.m_nPoseXmm);
            EXPECT_EQ(c.anExpected[1], sensor.m_nPoseYmm);
            EXPECT_EQ(c.anExpected[2], sensor.m_nPoseTheta);
            EXPECT_EQ(c.anExpected[2], sensor.m_nAccumulatedTheta);
        }
    }
    EXPECT_EQ(0, Stop());
}

TEST_F(SimDasService, LifecycleFramesAreAnsweredWithTheirReplyIdAndResetZeroesTheWheelCommand) {
    ASSERT_EQ(0, Subscribe("Sensor"));
    Start(kOpenRoom, {{"MODE", "realtime"}, {"TIME_LIMIT", "0"}});
    SensorData_t sensor;
    int packets = 0;
    for (; packets < 20; ++packets) {
        ASSERT_TRUE(NextSensor(&sensor, nullptr));
        ASSERT_EQ(0, m_oDas.DasSendWheelVelocity(200, 0));
    }
    AServiceMessage lifecycle("/Probe", "/DAS", 0);
    ASSERT_EQ(0, lifecycle.Stop(0x111));
    ASSERT_TRUE(AwaitUserFrame(0x111, "/DAS", &packets));
    // Stopped: nothing is published.
    Frame_t frame;
    int stoppedPackets = 0;
    while (Receive(&frame, 250)) {
        stoppedPackets += frame.nType == eMSGTYPE_FRAME_PUBLISH ? 1 : 0;
    }
    EXPECT_EQ(0, stoppedPackets);
    ASSERT_EQ(0, lifecycle.Reset(0x121));
    ASSERT_TRUE(AwaitUserFrame(0x121, "/DAS", &packets));
    ASSERT_EQ(0, lifecycle.Start(0x131));
    ASSERT_TRUE(AwaitUserFrame(0x131, "/DAS", &packets));
    // Publishing resumes, without a wheel command.
    for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(NextSensor(&sensor, nullptr));
    }
    ASSERT_EQ(0, Stop());

    const auto rows = ReadCsv(Output("trace.csv"));
    ASSERT_GE(rows.size(), static_cast<size_t>(packets + 5));
    EXPECT_EQ("200", rows[packets - 1].at("v_cmd_mm_s")) << "the drive never ran";
    for (size_t tick = packets; tick < rows.size(); ++tick) {
        EXPECT_EQ("0", rows[tick].at("v_cmd_mm_s")) << tick;
    }
}

TEST_F(SimDasService, ScenarioRequestsReachThePacketsAndTheEvents) {
    ASSERT_EQ(0, Subscribe("Sensor"));
    ASSERT_EQ(0, Subscribe("DasEvent"));
    Start(kOpenRoom, {{"MODE", "realtime"}, {"TIME_LIMIT", "0"}});
    SensorData_t sensor;
    ASSERT_TRUE(NextSensor(&sensor, nullptr));
    CSimDasRequest request("/Probe");

    ASSERT_EQ(0, request.PressTouchKeys(0x04, 200));
    // Held for 200 ms of simulated time: ten packets in a row, however many packets published
    // before the request the probe still had to read.
    int touched = 0;
    for (int i = 0; i < 500 && (touched == 0 || sensor.m_nTouchKeys != 0); ++i) {
        ASSERT_TRUE(NextSensor(&sensor, nullptr));
        touched += sensor.m_nTouchKeys == 0x04 ? 1 : 0;
        EXPECT_TRUE(sensor.m_nTouchKeys == 0 || sensor.m_nTouchKeys == 0x04);
    }
    EXPECT_EQ(10, touched);

    ASSERT_EQ(0, request.Inject(eDASEVENT_DUSTBIN, 4));
    EXPECT_EQ(4, AwaitDasEvent(eDASEVENT_DUSTBIN));
    ASSERT_EQ(0, request.Lift());
    EXPECT_EQ(0x40, AwaitDasEvent(eDASEVENT_WHEEL_DROP));
    ASSERT_EQ(0, m_oDas.DasSendRequestCurrentState());
    EXPECT_EQ(0x40 | 0x300000 | 0x4, AwaitDasEvent(eDASEVENT_RESPONSE_STATE));
    ASSERT_EQ(0, request.Place(nullptr));
    EXPECT_EQ(0x4000000, AwaitDasEvent(eDASEVENT_WHEEL_DROP));
    EXPECT_EQ(0, Stop());
}

TEST_F(SimDasService, EndsAtItsTimeLimitAndWritesTheRunFiles) {
    ASSERT_EQ(0, Subscribe("Sensor"));
    Start(kOpenRoom, {{"MODE", "realtime"}, {"TIME_LIMIT", "2"}, {"SEED", "17"}});
    ASSERT_TRUE(WaitForFile(Output("done")));
    EXPECT_EQ("time limit\n", ReadText(Output("done")));
    // Every packet of the run was published before the marker.
    int packets = 0;
    Frame_t frame;
    SensorData_t sensor;
    while (Receive(&frame, 0)) {
        packets += Publication(frame, "Sensor", &sensor) ? 1 : 0;
    }
    EXPECT_EQ(100, packets);

    const std::string summary = ReadText(Output("summary.json"));
    for (const char* key :
         {"room",           "seed",          "sim_seconds",          "wall_seconds",   "coverage_brush",
          "coverage_lane",  "coverage_body", "time_ratio",           "bumps",          "falls",
          "penetrations",   "docked",        "final_state",          "latency_p99_ms", "latency_p50_ms",
          "latency_max_ms", "missed_ticks",  "battery_used_percent", "wheel_drops",    "collisions"}) {
        EXPECT_FALSE(JsonValue(summary, key).empty()) << key << " missing from\n" << summary;
    }
    EXPECT_EQ("17", JsonValue(summary, "seed"));
    EXPECT_EQ("2.00", JsonValue(summary, "sim_seconds"));
    EXPECT_EQ("time limit", JsonValue(summary, "end_reason"));
    EXPECT_EQ("false", JsonValue(summary, "docked"));
    EXPECT_EQ("none", JsonValue(summary, "final_state"));
    EXPECT_EQ("0", JsonValue(summary, "falls"));
    EXPECT_EQ("100", JsonValue(summary, "missed_ticks"));
    EXPECT_EQ("null", JsonValue(summary, "latency_p99_ms"));
    EXPECT_EQ("null", JsonValue(summary, "plan_seconds"));  // no planner ever ended its plan

    const auto rows = ReadCsv(Output("trace.csv"));
    ASSERT_EQ(100u, rows.size());
    EXPECT_EQ("0.02", rows[0].at("t_s"));
    EXPECT_EQ("99", rows[99].at("tick"));
    for (const std::string& line : ReadLines(Output("events.jsonl"))) {
        ASSERT_FALSE(line.empty());
        EXPECT_EQ('{', line.front()) << line;
        EXPECT_EQ('}', line.back()) << line;
    }
    EXPECT_NE(std::string::npos,
              ReadText(Output("events.jsonl")).find("\"kind\":\"end\",\"reason\":\"time limit\""));
    EXPECT_EQ(std::string("\x89PNG\r\n\x1a\n"), ReadText(Output("run.png")).substr(0, 8));
    EXPECT_NE(std::string::npos, ReadText(Output("progress.json")).find("\"t\": 2.0"));
    EXPECT_EQ(0, Stop());
}

TEST_F(SimDasService, ARobotThatHasLeftTheDockEndsTheRunOnceItStaysOnTheContacts) {
    ASSERT_EQ(0, Subscribe("Sensor"));
    // Facing the dock 410 mm before its contacts.
    StartFacingTheDock({{"TIME_LIMIT", "60"}});
    // Packets come until the run ends.
    SensorData_t sensor;
    for (int packets = 0; NextSensor(&sensor, nullptr, 8000); ++packets) {
        ASSERT_LT(packets, 1000) << "never docked";
        ASSERT_EQ(0, m_oDas.DasSendWheelVelocity(200, 0));
    }
    ASSERT_TRUE(WaitForFile(Output("done")));
    EXPECT_EQ("docked\n", ReadText(Output("done")));
    const std::string summary = ReadText(Output("summary.json"));
    EXPECT_EQ("true", JsonValue(summary, "docked"));
    const auto rows = ReadCsv(Output("trace.csv"));
    ASSERT_EQ(static_cast<size_t>(CSimDasService::DOCKED_TICKS),
              std::count_if(rows.begin(), rows.end(), [](const auto& row) {
                  return (std::stoul(row.at("flags"), nullptr, 16) & SIMTRACE_ON_CONTACTS) != 0;
              }));
    const auto first = std::find_if(rows.begin(), rows.end(), [](const auto& row) {
        return (std::stoul(row.at("flags"), nullptr, 16) & SIMTRACE_ON_CONTACTS) != 0;
    });
    EXPECT_EQ(first->at("t_s"), JsonValue(summary, "docked_seconds"));
    EXPECT_EQ(0, Stop());
}

// A robot that drives onto the dock and stays there: with DOCKED_END "charging" the run waits
// for the application's charging state (a display packet of state 6) and ends then, not at the
// contacts — but not while the display shows a charge that resumes an interrupted run (its mode
// in the high nibble); with "never" (a run that waits for its user) it goes on to its time limit,
// and the summary still says when the robot docked.
TEST_F(SimDasService, ADockedEndThatWaitsKeepsTheRunGoingUntilChargingOrForever) {
    struct Case {
        const char* pcEnd;
        int nResumeAtPacket;    // the display packet that reports a charge before resuming; -1: none
        int nChargingAtPacket;  // the display packet that reports charging; -1: none
        const char* pcLimit;
        const char* pcReason;
        int nMinPackets;  // the run may end only after this many packets
    };
    const Case cases[] = {{"charging", -1, 400, "60", "docked\n", 400},
                          {"charging", 400, 900, "60", "docked\n", 900},
                          {"never", -1, -1, "12", "time limit\n", 599}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pcEnd);
        m_strOutput = std::string("/usr/data/sim/docked_end_") + c.pcEnd;
        ASSERT_EQ(0, Subscribe("Sensor"));
        StartFacingTheDock({{"TIME_LIMIT", c.pcLimit}, {"DOCKED_END", c.pcEnd}});
        signed char display[DAS_DASHBOARD_PACKET_LENGTH] = {};
        display[10] = 6;
        SensorData_t sensor;
        int packets = 0;
        for (; NextSensor(&sensor, nullptr, 8000); ++packets) {
            ASSERT_LT(packets, 5000) << "the run never ended";
            if (packets == c.nResumeAtPacket || packets == c.nChargingAtPacket) {
                display[11] = packets == c.nResumeAtPacket ? 0x50 : 5;
                ASSERT_EQ(0, m_oDas.DasSendPacketToDashboard(display, 0));
            }
            ASSERT_EQ(0, m_oDas.DasSendWheelVelocity(packets < 200 ? 200 : 0, 0));
        }
        ASSERT_TRUE(WaitForFile(Output("done")));
        EXPECT_EQ(c.pcReason, ReadText(Output("done")));
        EXPECT_GE(packets, c.nMinPackets);
        EXPECT_EQ("true", JsonValue(ReadText(Output("summary.json")), "docked"));
        EXPECT_EQ(0, Stop());
    }
}

// A whole run whose robot worked and then gave up off its dock (the application's standby or
// error state, held) ends in that state rather than at its time limit; a robot that never
// showed any work is not taken for one that gave up.
TEST_F(SimDasService, AWholeRunWhoseRobotGivesUpOffItsDockEndsInThatState) {
    struct Case {
        const char* pcName;
        int nWorkState;  // shown at packet 10; 0: none
        int nLastState;  // shown at packet 100
        const char* pcReason;
    };
    const Case cases[] = {{"standby", 3, 2, "standby\n"},
                          {"error", 4, 11, "error state\n"},
                          {"never worked", 0, 2, "time limit\n"}};
    constexpr int kLimitPackets = 100 + CSimDasService::GAVE_UP_TICKS + 400;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pcName);
        m_strOutput = std::string("/usr/data/sim/gave_up_") + std::to_string(c.nLastState) + "_" +
                      std::to_string(c.nWorkState);
        ASSERT_EQ(0, Subscribe("Sensor"));
        StartFacingTheDock({{"TIME_LIMIT", std::to_string(kLimitPackets / 50)}, {"DOCKED_END", "charging"}});
        signed char display[DAS_DASHBOARD_PACKET_LENGTH] = {};
        SensorData_t sensor;
        int packets = 0;
        for (; NextSensor(&sensor, nullptr, 8000); ++packets) {
            ASSERT_LT(packets, kLimitPackets + 100) << "the run never ended";
            const int state = packets == 10 ? c.nWorkState : packets == 100 ? c.nLastState : 0;
            if (state != 0) {
                display[10] = static_cast<signed char>(state);
                ASSERT_EQ(0, m_oDas.DasSendPacketToDashboard(display, 0));
            }
            ASSERT_EQ(0, m_oDas.DasSendWheelVelocity(0, 0));
        }
        ASSERT_TRUE(WaitForFile(Output("done")));
        EXPECT_EQ(c.pcReason, ReadText(Output("done")));
        if (c.nWorkState != 0) {
            EXPECT_LT(packets, kLimitPackets - 200);
        }
        EXPECT_EQ(0, Stop());
    }
}

// A robot sent home by a low battery docks, charges — longer than the wait for a charge that
// a robot never reports — shows its work again as it leaves, finishes its run and docks for
// good: the run ends at the second docking, and the time on the dock in between is counted apart
// from the cleaning time.
// A charge in the middle of a run: on the dock from about packet 100, charging with a resume
// pending at 300, working again on the contacts shortly before kLeave, backing 400 mm off at
// kLeave; the homing plan ends before the charge, the cleaning plan at kPlanComplete, a homing
// plan again later; then either back on the dock from about 200 packets later, charging for
// good, or standing off the dock until the time limit.
class SimDasRecharge : public SimDasService {
protected:
    static constexpr int kLeave = 100 + CSimDasService::CHARGING_WAIT_TICKS + 300;
    static constexpr int kLimitPackets = kLeave + 800;
    static constexpr double kStaySeconds = (kLeave - 100) * 0.02;
    static constexpr int kPlanComplete = kLeave + 300;

    void Drive(bool comesBack) {
        ASSERT_EQ(0, Subscribe("Sensor"));
        StartFacingTheDock({{"TIME_LIMIT", std::to_string(kLimitPackets / 50)}, {"DOCKED_END", "charging"}});
        signed char display[DAS_DASHBOARD_PACKET_LENGTH] = {};
        SensorData_t sensor;
        CSimDasRequest planner("/Probe");
        for (m_nPackets = 0; NextSensor(&sensor, nullptr, 8000); ++m_nPackets) {
            const int n = m_nPackets;
            // The time limit does not count the charge.
            ASSERT_LT(n, kLimitPackets + kLeave + 100) << "the run never ended";
            // The homing plan of the charge ends first; the cleaning plan once, then its homing.
            if (n == 90 || n == kPlanComplete || n == kPlanComplete + 100) {
                ASSERT_EQ(
                    0, planner.NotePlanComplete(n == kPlanComplete ? ePLANNINGSERVICE_ZZPLANENDING_COMPLETE
                                                                   : ePLANNINGSERVICE_HOMINGPLANENDING_HOME));
            }
            const int state = n == 300 ? 6 : n == kLeave - 50 ? 3 : comesBack && n == kLeave + 500 ? 6 : 0;
            if (state != 0) {
                display[10] = static_cast<signed char>(state);
                display[11] = n == 300 ? 0x50 : 5;
                ASSERT_EQ(0, m_oDas.DasSendPacketToDashboard(display, 0));
            }
            const int v = n < kLeave ? 200 : n < kLeave + 100 ? -200 : comesBack ? 200 : 0;
            ASSERT_EQ(0, m_oDas.DasSendWheelVelocity(v, 0));
        }
        ASSERT_TRUE(WaitForFile(Output("done")));
        m_strSummary = ReadText(Output("summary.json"));
        EXPECT_NEAR(Figure("recharge_seconds"), kStaySeconds, 1.5);
    }

    double Figure(const char* key) const { return std::stod(JsonValue(m_strSummary, key)); }

    int m_nPackets = 0;
    std::string m_strSummary;
};

TEST_F(SimDasRecharge, AChargeInTheMiddleOfTheRunIsNotCleaningTime) {
    ASSERT_NO_FATAL_FAILURE(Drive(true));
    EXPECT_EQ("docked\n", ReadText(Output("done")));
    EXPECT_GE(m_nPackets, kLeave + 500);
    const double docked = Figure("docked_seconds");
    EXPECT_GT(docked, kLeave * 0.02);
    EXPECT_NEAR(Figure("time_ratio"), (docked - Figure("recharge_seconds")) / Figure("t_lb_seconds"), 0.01);
    // The cleaning ended at the first plan complete; the way home is not part of it.
    EXPECT_NEAR(Figure("plan_seconds"), kPlanComplete * 0.02 - Figure("recharge_seconds"), 0.1);
    EXPECT_NEAR(Figure("plan_time_ratio"), Figure("plan_seconds") / Figure("t_lb_seconds"), 0.01);
    EXPECT_EQ(0, Stop());
}

// Having docked once does not make a run that ends elsewhere a docked one; its time limit
// leaves the charge out, as its time ratio does.
TEST_F(SimDasRecharge, ARobotThatChargesAndNeverComesBackIsNotDocked) {
    ASSERT_NO_FATAL_FAILURE(Drive(false));
    EXPECT_EQ("time limit\n", ReadText(Output("done")));
    EXPECT_EQ("false", JsonValue(m_strSummary, "docked"));
    EXPECT_NEAR(Figure("sim_seconds"), kLimitPackets / 50 + Figure("recharge_seconds"), 0.1);
    EXPECT_NEAR(Figure("time_ratio"),
                (Figure("sim_seconds") - Figure("recharge_seconds")) / Figure("t_lb_seconds"), 0.01);
    EXPECT_EQ(0, Stop());
}

TEST_F(SimDasService, ARoomThatCannotBeReadEndsTheRunWithItsReason) {
    Start("", {{"ROOM", "/usr/rcfg/sim/rooms/missing.room"}});
    ASSERT_TRUE(WaitForFile(Output("done")));
    EXPECT_EQ("error\n", ReadText(Output("done")));
    const std::string summary = ReadText(Output("summary.json"));
    EXPECT_EQ("error", JsonValue(summary, "end_reason"));
    EXPECT_NE(std::string::npos, JsonValue(summary, "error").find("missing.room")) << summary;
    // The service still answers its lifecycle frames.
    ASSERT_EQ(0, AServiceMessage("/Probe", "/DAS", 0).Stop(0x111));
    EXPECT_TRUE(AwaitUserFrame(0x111, "/DAS"));
    EXPECT_EQ(0, Stop());
}

}  // namespace

/*
 * Checks the bounce drive on its own and then the tester service running beside "/DAS". The drive
 * tests feed CSimTesterDrive hand-made packets, one Step per tick, and count the commands that
 * come back. The service tests start both services on a small room, let "/Probe" stand in for the
 * publishing programs, and wait for the "done" file before they read the summary, trace and event
 * log. Stopping the services comes before reading, so the files are judged after the run.
 */
#include "service/sim_tester_service.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>

#include "catalog/keyword_service_message.h"
#include "catalog/motion_service_message.h"
#include "catalog/navigation_service_message.h"
#include "catalog/planning_service_message.h"
#include "catalog/sound_service_message.h"
#include "config/port_map.h"
#include "message/service_message.h"
#include "service/sim_service_test_support.h"
#include "service/sim_tester_drive.h"
#include "support/received_frame.h"

using namespace sim_service_test;

namespace {

// A packet that gives the drive no reason to stop: both echo readings are 250 and the remaining
// fields are zero. The echo tests below lower a reading and also set the entry two places after it
// to 1.
SensorData_t OpenFloor(int32_t distance) {
    SensorData_t sensor{};
    sensor.m_anUltrasonic[0] = 250;
    sensor.m_anUltrasonic[1] = 250;
    sensor.m_nDistancemm = distance;
    return sensor;
}

TEST(SimTesterDrive, BacksOffFromBumpsCliffsCloseEchoesAndStallsThenTurnsAway) {
    struct Case {
        const char* pcName;
        int nBackTicks;
        // Takes both the packet and the drive, because bumps reach the drive as events while
        // cliffs and echoes are read from the packet.
        void (*fnSet)(SensorData_t*, CSimTesterDrive*);
    };
    const Case cases[] = {
        {"front bump", CSimTesterDrive::BACK_TICKS,
         [](SensorData_t*, CSimTesterDrive* drive) {
             drive->OnEvent({eDASEVENT_BUMPER, 0x10});
         }},
        {"stall bump", CSimTesterDrive::BACK_TICKS,
         [](SensorData_t*, CSimTesterDrive* drive) {
             drive->OnEvent({eDASEVENT_BUMPER, 0x100 | 0x10000});
         }},
        {"cliff", CSimTesterDrive::CLIFF_BACK_TICKS,
         [](SensorData_t* s, CSimTesterDrive*) { s->m_anFloor[1] = 0x05; }},
        {"close echo", CSimTesterDrive::BACK_TICKS,
         [](SensorData_t* s, CSimTesterDrive*) {
             s->m_anUltrasonic[1] = 40;
             s->m_anUltrasonic[3] = 1;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pcName);
        CSimTesterDrive drive(3);
        int32_t distance = 0;
        SimDriveCommand_t command = drive.Step(OpenFloor(distance));
        EXPECT_EQ(CSimTesterDrive::CRUISE_MM_S, command.m_nV);
        SensorData_t sensor = OpenFloor(distance += 5);
        c.fnSet(&sensor, &drive);
        int backTicks = 0;
        // The first Step sees the packet with the trigger; the later ones see open floor with the
        // distance falling by 3, as it would for a robot that really backs off. The command that
        // ends this loop is already the first turn command, so the next loop counts it before
        // asking for another.
        for (command = drive.Step(sensor); command.m_nV < 0; command = drive.Step(OpenFloor(distance -= 3))) {
            ++backTicks;
        }
        EXPECT_EQ(c.nBackTicks, backTicks);
        int turnTicks = 0;
        for (; command.m_nV == 0; command = drive.Step(OpenFloor(distance))) {
            // The turn may go either way, so only its size is compared.
            EXPECT_EQ(CSimTesterDrive::TURN_DEG_S, std::abs(command.m_nW));
            ++turnTicks;
        }
        // 60 to 180 degrees at 90 degrees per second.
        EXPECT_GE(turnTicks, 33);
        // 180 degrees take 2 s, so 100 ticks correspond to 20 ms each; 60 degrees then take 33.3
        // ticks, which gives the lower bound of 33.
        EXPECT_LE(turnTicks, 100);
        EXPECT_EQ(CSimTesterDrive::CRUISE_MM_S, command.m_nV);
    }

    CSimTesterDrive stalled(3);
    int ticks = 0;
    // The distance stays at 0 although the drive commands forward motion, which it must take as a
    // stall. The limit of 1000 ends the loop if no stall is ever found, and the comparison below
    // then fails unless STALL_TICKS is 1000 itself.
    while (stalled.Step(OpenFloor(0)).m_nV > 0 && ticks < 1000) {
        ++ticks;
    }
    EXPECT_EQ(CSimTesterDrive::STALL_TICKS, ticks) << "forward without moving";
}

TEST(SimTesterDrive, AMoveByVelocityThatEndedAtAnObstacleIsTakenAsABump) {
    CSimTesterDrive drive(1);
    EXPECT_TRUE(drive.Step(OpenFloor(0)).m_bForward);
    drive.OnMotionState(1, 0);
    EXPECT_EQ(CSimTesterDrive::CRUISE_MM_S, drive.Step(OpenFloor(5)).m_nV) << "still running";
    // State 0 above left the drive cruising; state 8 for the same motion makes the very next Step
    // back off, without a bumper event or a close echo.
    drive.OnMotionState(1, 8);
    const SimDriveCommand_t back = drive.Step(OpenFloor(10));
    EXPECT_EQ(CSimTesterDrive::BACK_MM_S, back.m_nV);
    EXPECT_FALSE(back.m_bForward) << "backing off is not stopped by the obstacle it leaves";
}

TEST(SimTesterDrive, SlowsDownNearAnEcho) {
    CSimTesterDrive drive(1);
    SensorData_t sensor = OpenFloor(0);
    // 120 is near enough to slow down for but not to back off from, unlike the 40 of the close
    // echo case above.
    sensor.m_anUltrasonic[0] = 120;
    sensor.m_anUltrasonic[2] = 1;
    EXPECT_EQ(CSimTesterDrive::NEAR_MM_S, drive.Step(sensor).m_nV);
}

class SimTesterService : public CServiceTest {};

TEST_F(SimTesterService, DrivesTheRobotThroughDasAndRecordsWhatTheProgramPublishes) {
    const std::string output = "/usr/data/sim/tester";
    const Parameters_t das = {{"ROOM", WriteRoom("tester.room", "size 2000 1500\nstart 1000 750 0\n")},
                              {"MODE", "lockstep"},
                              {"TIME_LIMIT", "20"},
                              {"OUTPUT_FOLDER", output}};
    // "NoSuchTopic" shows that a topic the port map lacks does not keep the later ones in the list
    // from being recorded.
    const Parameters_t tester = {
        {"DRIVE", "das"}, {"SEED", "5"}, {"RECORD_TOPICS", "MotionState,NoSuchTopic,SoundAck,Keyword"}};
    StartServices({"/DAS", "/Tester"}, {{"/DAS", das}, {"/Tester", tester}});

    // The tester subscribes at "/Probe", the publisher of "MotionState" here.
    Frame_t frame;
    ASSERT_TRUE(Receive(&frame));
    ASSERT_EQ(eMSGTYPE_FRAME_SUBSCRIBE, frame.nType);
    ASSERT_EQ(TopicId("MotionState"), frame.nId) << "the body's first field is the topic";
    // The test takes the subscribe frame itself, so it also enters "/Tester" as subscriber by
    // hand; this has to happen before the publication that is meant to arrive there.
    CPortMap::GetInstance()->AddSubscriber(ServiceId("/Probe"), TopicId("MotionState"), ServiceId("/Tester"));
    ASSERT_EQ(0, CMotionServiceMessage("/Probe", nullptr).PublishMotionState(5, 2));
    for (const char* topic : {"SoundAck", "Keyword"})
        CPortMap::GetInstance()->AddSubscriber(ServiceId("/Probe"), TopicId(topic), ServiceId("/Tester"));
    ASSERT_EQ(0, CSoundServiceMessage("/Probe", nullptr).PublishVRResult(eVR_COMMAND_COME_HERE, -90));
    ASSERT_EQ(0, CKeywordServiceMessage("/Probe", nullptr).KeywordPublishResult(1000, 2000, 3000, 4000, 2));

    ASSERT_TRUE(WaitForFile(OnHost(output + "/done")));
    EXPECT_EQ(0, StopServices());

    const std::string summary = ReadText(OnHost(output + "/summary.json"));
    EXPECT_EQ("time limit", JsonValue(summary, "end_reason"));
    // At 20 ms a packet, 20 simulated seconds give about 1000 packets, so 900 leaves some margin
    // while still failing a drive that sends commands on changes alone.
    EXPECT_GT(std::stoi(JsonValue(summary, "wheel_commands")), 900) << "the drive answers every packet";
    EXPECT_EQ("0", JsonValue(summary, "penetrations"));
    EXPECT_GT(std::stod(JsonValue(summary, "coverage_brush")), 0.2) << summary;
    std::set<std::string> commands;
    for (const auto& row : ReadCsv(OnHost(output + "/trace.csv"))) {
        commands.insert(row.at("v_cmd_mm_s") + "," + row.at("w_cmd_deg_s"));
    }
    EXPECT_TRUE(commands.count("250,0") == 1 && commands.count("-150,0") == 1)
        << "straight runs and back-offs";

    // The SoundAck payload expected below is little-endian: 20130000 is the code 0x1320, a6ff is
    // the 16-bit angle -90, and two zero bytes fill up the 8 bytes.
    const std::string events = ReadText(OnHost(output + "/events.jsonl"));
    EXPECT_NE(std::string::npos,
              events.find("\"kind\":\"note\",\"from\":\"/Tester\",\"text\":\"scripted drive"));
    EXPECT_NE(std::string::npos,
              events.find("\"kind\":\"publication\",\"seen_by\":\"/Tester\",\"topic\":\"MotionState\","
                          "\"from\":\"/Probe\",\"id\":\"0x208\""))
        << events.substr(0, 2000);
    // Voice codes and keyword detections with their members read out of the payload.
    EXPECT_NE(std::string::npos,
              events.find("\"topic\":\"SoundAck\",\"from\":\"/Probe\",\"id\":\"0x1332\",\"param\":0,"
                          "\"length\":8,\"payload\":\"20130000a6ff0000\",\"code\":\"0x1320\",\"angle\":-90"))
        << events.substr(0, 4000);
    EXPECT_NE(
        std::string::npos,
        events.find("\"topic\":\"Keyword\",\"from\":\"/Probe\",\"id\":\"0x1105\",\"param\":0,\"length\":20,"))
        << events.substr(0, 4000);
    // The hex text ends with the fifth int32, 02000000, which is the keyword index 2 that follows
    // as a member.
    EXPECT_NE(std::string::npos, events.find("02000000\",\"keyword\":2")) << events.substr(0, 4000);
}

// In place of the application's start key: the zigzag planner's cleaning command to "/Navi" on
// the first packet, once; the planner's plan complete is noted for the run's end.
TEST_F(SimTesterService, PlannerDriveSendsTheCleaningCommandOnceAndNotesPlanComplete) {
    const std::string output = "/usr/data/sim/tester_planner";
    const Parameters_t das = {{"ROOM", WriteRoom("planner.room", "size 2000 1500\nstart 1000 750 0\n")},
                              {"MODE", "lockstep"},
                              {"TIME_LIMIT", "2"},
                              {"OUTPUT_FOLDER", output}};
    const Parameters_t tester = {{"DRIVE", "planner"}, {"RECORD_TOPICS", "PlanState"}};
    StartServices({"/DAS", "/Tester"}, {{"/DAS", das}, {"/Tester", tester}});

    // The tester subscribes to "PlanState" at "/Probe".
    Frame_t frame;
    ASSERT_TRUE(Receive(&frame));
    ASSERT_EQ(eMSGTYPE_FRAME_SUBSCRIBE, frame.nType);
    CPortMap::GetInstance()->AddSubscriber(ServiceId("/Probe"), TopicId("PlanState"), ServiceId("/Tester"));

    const test_support::ReceivedFrame_t command = test_support::ReceiveMessage("/Navi", 60000);
    ASSERT_EQ(eNAVIGATIONSERVICE_REQUEST_COMMANDTRANSFER, command.nId);
    EXPECT_EQ(1, command.nParam) << "the zigzag planner";
    ASSERT_GE(command.vecPayload.size(), 4u);
    int32_t nType = -1;
    std::memcpy(&nType, command.vecPayload.data(), sizeof(nType));
    EXPECT_EQ(0, nType) << "start";
    // Published after the command has arrived, when m_bCleaningStarted is already set, so this
    // plan complete also asks "/DAS" to end the run. The end reason is not compared here; the time
    // limit of 2 would write "done" as well.
    ASSERT_EQ(0, CPlanningServiceMessage("/Probe", nullptr).PublishPlanComplete(0));

    ASSERT_TRUE(WaitForFile(OnHost(output + "/done")));
    EXPECT_EQ(0, StopServices());
    // Read after the services have stopped, so a second command sent on any later Sensor packet
    // would still be found waiting.
    EXPECT_TRUE(test_support::ReceiveMessage("/Navi", 0).vecFrame.empty()) << "one command only";
    const std::string events = ReadText(OnHost(output + "/events.jsonl"));
    EXPECT_NE(std::string::npos,
              events.find("\"text\":\"cleaning command sent to /Navi: zigzag planner, start\""))
        << events.substr(0, 2000);
    EXPECT_NE(std::string::npos, events.find("\"text\":\"plan complete, condition 0\""))
        << events.substr(0, 2000);
}

}  // namespace

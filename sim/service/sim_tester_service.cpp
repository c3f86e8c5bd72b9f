/*
 * Turns Sensor packets and other publications into robot commands and event log entries.
 * OnInitialize reads the parameters, creates the helpers the chosen options need and subscribes to
 * their topics. From then on the work starts in OnMessage: no timer is set here, so drives, doors
 * and camera advance with the Sensor packets. One packet can serve the camera and the doors and
 * then at most one drive, while the recorded topics go on to Record. Helper pointers stay null
 * while their option is off, so they double as switches.
 */
#include "service/sim_tester_service.h"

#include <sstream>

#include "catalog/planning_service_message.h"
#include "config/port_map.h"
#include "osal/debug.h"
#include "outside/received_payload.h"
#include "registry/class_entry.h"
#include "service/sim_json.h"
#include "service/sim_parameters.h"
#include "service/sim_tester_voice.h"

REGISTER_CLASS_FOR_NAME(IService, CSimTesterService);

namespace {

constexpr const char* kDefaultTopics =
    "MotionState,WheeldropMotionFail,Event,UserInput,PlanState,BackupData,PlaybackState,SoundAck,Keyword";

}  // namespace

// The log and m_poDas must exist before the branches below run, because Note writes to both. A
// rejected value of DRIVE or DOOR_STEPS leaves a message and that option off; the method still
// returns 0 and start-up goes on.
int CSimTesterService::OnInitialize() {
    m_oLog.Open(CSimLogFile::PathForService(GetName()));
    m_poDas = std::make_unique<CSimDasRequest>(GetName());
    CPortMap* portMap = CPortMap::GetInstance();
    m_nSensorTopic = portMap->GetTopicId("Sensor");
    m_nDasEventTopic = portMap->GetTopicId("DasEvent");
    m_nMotionStateTopic = portMap->GetTopicId("MotionState");

    const std::string drive = SIMPARAM_Text(this, "DRIVE", "das");
    if (drive == "das") {
        m_eDrive = eDRIVE_DAS;
        m_poWheels = std::make_unique<CDataAccessServiceMessage>(GetName(), "/DAS");
        Note("scripted drive: bounce drive, wheel velocities straight to /DAS (no motion service)");
    } else if (drive == "motion") {
        m_eDrive = eDRIVE_MOTION;
        m_poMotion = std::make_unique<CMotionServiceMessage>(GetName(), "/Motion");
        Note("scripted drive: bounce drive, MoveByVelocity commands to /Motion");
    } else if (drive == "planner") {
        m_eDrive = eDRIVE_PLANNER;
        m_poNavigation = std::make_unique<CNavigationServiceMessage>(GetName(), "/Navi");
        Note("no scripted drive: the cleaning command of the " + SIMPARAM_Text(this, "PLANNER", "zigzag") +
             " planner goes to /Navi on the first packet");
        Subscribe("Sensor");
    } else if (drive == "joystick" &&
               m_oJoystick.SetWayPoints(SIMPARAM_Text(this, "JOYSTICK_WAY_POINTS", ""))) {
        m_eDrive = eDRIVE_JOYSTICK;
        m_poNavigation = std::make_unique<CNavigationServiceMessage>(GetName(), "/Navi");
        Note("joystick drive through the way points, then the cleaning command of the " +
             SIMPARAM_Text(this, "PLANNER", "zigzag") + " planner to /Navi");
        Subscribe("Sensor");
    } else {
        // Reached for "none", for an unknown name, and for "joystick" when SetWayPoints refuses
        // the way points; the last two also print an error. m_eDrive keeps eDRIVE_NONE.
        if (drive != "none") {
            DEBG_Print(eDEBG_ERROR,
                       "%s: DRIVE \"%s\" is not das, motion, planner, joystick (with way points) or none: no "
                       "drive\n",
                       GetName(), drive.c_str());
        }
        Note("no scripted drive: recording only");
    }
    if (m_eDrive == eDRIVE_DAS || m_eDrive == eDRIVE_MOTION) {
        m_poDrive =
            std::make_unique<CSimTesterDrive>(static_cast<uint64_t>(SIMPARAM_Integer(this, "SEED", 1)));
        Subscribe("Sensor");
        Subscribe("DasEvent");
    }
    // A run commanded through "/Motion" can end at an obstacle, which the drive learns from the
    // state reports, so they are needed even when RECORD_TOPICS leaves MotionState out.
    if (m_eDrive == eDRIVE_MOTION) {
        Subscribe("MotionState");
    }
    const int everyMm = static_cast<int>(SIMPARAM_Integer(this, "CAMERA_EVERY_MM", 0));
    if (everyMm > 0) {
        m_poCamera = std::make_unique<CSimTesterCamera>(GetName(), everyMm);
        m_nGrabTopic = portMap->GetTopicId("CameraGrabImage");
        Subscribe("Sensor");
        Subscribe("CameraGrabImage");
        Note("ceiling frames from /Camera every " + std::to_string(everyMm) + " mm, their intensity sent back");
    }
    const std::string doors = SIMPARAM_Text(this, "DOOR_STEPS", "");
    if (!m_oDoors.SetSteps(doors)) {
        Note("DOOR_STEPS \"" + doors + "\" is not a list of seconds:shut|open:door: no door steps");
    } else if (!m_oDoors.Empty()) {
        Note("door steps: " + doors);
        Subscribe("Sensor");
    }
    std::stringstream topics(SIMPARAM_Text(this, "RECORD_TOPICS", kDefaultTopics));
    // Empty pieces are dropped, so "Event,,Keyword" asks for two topics.
    for (std::string topic; std::getline(topics, topic, ',');) {
        if (!topic.empty()) {
            Subscribe(topic);
        }
    }
    return 0;
}

void CSimTesterService::Subscribe(const std::string& topic) {
    // The name is entered before the request is made. Several options can therefore ask for
    // "Sensor" and send one request, and a topic that failed is not tried again.
    if (!m_setSubscribed.insert(topic).second) {
        return;
    }
    const char* publisher = CPortMap::GetInstance()->GetTopicPublisherName(topic.c_str());
    if (publisher == nullptr || CPortMap::GetInstance()->GetTopicId(topic.c_str()) == 0) {
        m_oLog.WriteLine("topic %s is not in the port map: not recorded", topic.c_str());
        return;
    }
    AServiceMessage request(GetName(), publisher, 0);
    if (request.Subscribe(GetName(), topic.c_str(), 0, 0, 0) < 0) {
        m_oLog.WriteLine("cannot subscribe to %s at %s", topic.c_str(), publisher);
        return;
    }
    m_oLog.WriteLine("subscribed to %s at %s", topic.c_str(), publisher);
}

int CSimTesterService::OnMessage(AServiceMessage* message) {
    if (message->GetMessageFrameworkType() != eMSGTYPE_FRAME_PUBLISH) {
        return 0;
    }
    const int topic = message->GetMessageFrameworkParam();
    if (m_poCamera != nullptr && topic == m_nGrabTopic && m_nGrabTopic != 0) {
        CCameraServiceMessage frame(message);
        if (ReceivedPayloadLength(message) >= static_cast<int>(sizeof(CameraServiceGrabImage_t))) {
            m_poCamera->OnFrame(&frame);
        }
        return 0;
    }
    // There is no return here, because the same packet must still reach the doors and the drive.
    // The length is checked first since a shorter payload does not hold a whole SensorData_t.
    if (m_poCamera != nullptr && topic == m_nSensorTopic &&
        ReceivedPayloadLength(message) >= static_cast<int>(sizeof(SensorData_t))) {
        m_poCamera->OnTravel(CDataAccessServiceMessage(message).DasGetSensorData()->m_nDistancemm);
    }
    if (topic == m_nSensorTopic && !m_oDoors.Empty()) {
        StepDoors();
    }
    if (topic == m_nSensorTopic && m_eDrive == eDRIVE_PLANNER) {
        StartCleaning();
        return 0;
    }
    if (topic == m_nSensorTopic && m_eDrive == eDRIVE_JOYSTICK) {
        if (ReceivedPayloadLength(message) >= static_cast<int>(sizeof(SensorData_t)))
            DriveJoystick(*CDataAccessServiceMessage(message).DasGetSensorData());
        return 0;
    }
    // Sensor and DasEvent packets end in this block whatever their length, so they never reach
    // Record, even if RECORD_TOPICS names them. m_poDrive is null here when, for example, the
    // camera or the doors alone asked for Sensor.
    if (topic == m_nSensorTopic || topic == m_nDasEventTopic) {
        CDataAccessServiceMessage received(message);
        if (m_poDrive == nullptr) {
            return 0;
        }
        if (topic == m_nSensorTopic &&
            ReceivedPayloadLength(message) >= static_cast<int>(sizeof(SensorData_t))) {
            Drive(*received.DasGetSensorData());
        } else if (topic == m_nDasEventTopic &&
                   ReceivedPayloadLength(message) >= static_cast<int>(sizeof(DasEvent_t))) {
            m_poDrive->OnEvent(*received.DasGetEvent());
        }
        return 0;
    }
    if (topic == m_nMotionStateTopic && m_poDrive != nullptr &&
        message->GetMessageType() == eMOTIONSERVICE_PUBLISH_MOTIONSTATE) {
        CMotionServiceMessage report(message);
        m_poDrive->OnMotionState(report.GetMotionID(), report.GetMotionState());
    }
    Record(message, CPortMap::GetInstance()->GetTopicName(topic));
    if (message->GetMessageType() == ePLANNINGSERVICE_PUBLISH_PLAN_COMPLETE) {
        Note("plan complete, condition " + std::to_string(message->GetMessageParam()));
        m_poDas->NotePlanComplete(message->GetMessageParam());
        // The cleaning this driver started is over: so is the run.
        if (m_eDrive == eDRIVE_PLANNER && m_bCleaningStarted) {
            m_poDas->EndRun("plan complete");
        }
    }
    return 0;
}

// What the application does on the start key: the cleaning command of the planner PLANNER
// ("zigzag", the default, "sector" or "macro"), once.
void CSimTesterService::StartCleaning() {
    struct Planner {
        const char* pcName;
        int nNumber;
    };
    static const Planner planners[] = {{"zigzag", 1}, {"sector", 2}, {"macro", 4}};
    constexpr int kCommandStart = 0;
    if (m_bCleaningStarted)
        return;
    // Set before the send, because Sensor packets keep arriving: a failed send is noted once and
    // not repeated with the next packet.
    m_bCleaningStarted = true;
    const std::string name = SIMPARAM_Text(this, "PLANNER", "zigzag");
    // The first entry is the fallback. For "sector" the loop keeps zigzag, switches to number 2
    // and keeps that at macro. An unknown name leaves zigzag chosen, and the comparison after the
    // loop tells this case from a real "zigzag".
    const Planner* chosen = &planners[0];
    for (const Planner& planner : planners)
        chosen = name == planner.pcName ? &planner : chosen;
    if (name != chosen->pcName)
        Note("PLANNER \"" + name + "\" is not zigzag, sector or macro: the zigzag planner");
    if (m_poNavigation->RequestCommandTransfer(chosen->nNumber, kCommandStart) < 0) {
        Note("the cleaning command could not be sent to /Navi");
        return;
    }
    Note("cleaning command sent to /Navi: " + std::string(chosen->pcName) + " planner, start");
}

// The user's joystick until the last way point, then the start key.
void CSimTesterService::DriveJoystick(const SensorData_t& sensor) {
    if (m_bCleaningStarted)
        return;
    const SimJoystickCommand_t command = m_oJoystick.Step(sensor);
    if (command.m_bSend)
        m_poNavigation->RequestJoyDriveMotionInstantly(command.m_nV, command.m_nW);
    // Checked after the send, so a command from the last step goes out before the cleaning
    // command. StartCleaning sets m_bCleaningStarted, which silences the joystick from the next
    // packet on.
    if (m_oJoystick.Done()) {
        Note("joystick drive done at " + std::to_string(sensor.m_nPoseXmm) + " " +
             std::to_string(sensor.m_nPoseYmm));
        StartCleaning();
    }
}

void CSimTesterService::Drive(const SensorData_t& sensor) {
    const SimDriveCommand_t command = m_poDrive->Step(sensor);
    if (m_eDrive == eDRIVE_DAS) {
        // Every packet is answered, as the motion service does, so "/DAS" sees a live program.
        m_poWheels->DasSendWheelVelocity(command.m_nV, command.m_nW);
        return;
    }
    // "/Motion" gets a command when it differs from the last one: 50 cruising packets in a row
    // give one MoveByVelocity. m_bMotionSent covers the first command, which would be dropped if
    // it equalled the initial m_sLastMotion. m_bForward is compared too, as it selects the last
    // argument: 0 lets obstacles stop the run, 1 ignores them.
    if (!m_bMotionSent || command.m_nV != m_sLastMotion.m_nV || command.m_nW != m_sLastMotion.m_nW ||
        command.m_bForward != m_sLastMotion.m_bForward) {
        m_poMotion->MoveByVelocity(command.m_nV, command.m_nW, command.m_bForward ? 0 : 1);
        m_sLastMotion = command;
        m_bMotionSent = true;
    }
}

void CSimTesterService::StepDoors() {
    for (const SimDoorStep_t& step : m_oDoors.Step()) {
        const std::string what =
            std::string(step.m_bShut ? "shut" : "open") + " door " + std::to_string(step.m_nDoor);
        // A negative result is noted as "could not shut door 1" in place of "shut door 1"; the
        // step is not repeated here.
        Note(m_poDas->CommandDoor(step.m_nDoor, step.m_bShut) < 0 ? "could not " + what : what);
    }
}

void CSimTesterService::Record(AServiceMessage* message, const char* topic) {
    const char* sender = message->GetMessageSenderName();
    const int length = ReceivedPayloadLength(message);
    char id[16];
    std::snprintf(id, sizeof(id), "0x%03X", static_cast<unsigned>(message->GetMessageType()));
    // "length" is the full payload length, while the hex text stops at RECORDED_PAYLOAD_BYTES: a
    // 200-byte payload gives 200 and 128 hex digits. SIMTESTER_VoiceMembers gets the full length
    // and brings its own leading comma or an empty string, so its result is appended as it is.
    const std::string members =
        "\"topic\":" + SIMJSON_String(topic != nullptr ? topic : "?") +
        ",\"from\":" + SIMJSON_String(sender != nullptr ? sender : "?") + ",\"id\":" + SIMJSON_String(id) +
        ",\"param\":" + std::to_string(message->GetMessageParam()) + ",\"length\":" + std::to_string(length) +
        ",\"payload\":" + SIMJSON_HexBytes(message->GetPayload(), std::min(length, RECORDED_PAYLOAD_BYTES)) +
        SIMTESTER_VoiceMembers(topic, message->GetMessageType(), message->GetPayload(), length);
    m_poDas->Record(members);
}

void CSimTesterService::Note(const std::string& text) {
    // The text can hold parameter values, so it is passed through "%s"; a percent sign in it would
    // otherwise be read as a format.
    m_oLog.WriteLine("%s", text.c_str());
    m_poDas->Note(text);
}

/*
 * Runs the simulated robot as a service. A ticker posts tick messages; each tick steps the world,
 * publishes its events and sensor data and prepares a trace row, while commands from the robot
 * program change the world between steps. OnMessage sorts ticks, records, end requests, scenario
 * steps and robot commands. A trace row is held back until the next tick or the run's end, so that
 * the latency of the answering wheel command can still join it. The run ends once, in EndRun,
 * which stops the ticker before it writes the figures.
 */
#include "service/sim_das_service.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <system_error>

#include "camera/sim_camera_host.h"
#include "catalog/planning_service_message.h"
#include "config/port_map.h"
#include "osac/time_stamp.h"
#include "osal/debug.h"
#include "osal/host.h"
#include "osal/host_lockstep.h"
#include "outside/received_payload.h"
#include "registry/class_entry.h"
#include "service/sim_das_request.h"
#include "service/sim_das_ticker.h"
#include "service/sim_json.h"
#include "service/sim_parameters.h"
#include "worker/worker.h"
#include "world/loss_map.h"
#include "world/run_picture.h"

REGISTER_CLASS_FOR_NAME(IService, CSimDasService);

namespace {

constexpr const char* kDefaultRoom = "/usr/rcfg/sim/rooms/r0_empty.room";
constexpr const char* kDefaultOutput = "/usr/data/sim";
constexpr int kDefaultLockstepWaitMs = 40;
constexpr double kDefaultTimeLimit = 600.0;
constexpr int kTickerPriority = 45;
constexpr int kTickerBufferSize = 16;

// Null doubles as a filter: OnReceive writes an event only for the frames named here.
const char* FrameName(int type) {
    switch (type) {
        case eMSGTYPE_FRAME_START:
            return "start";
        case eMSGTYPE_FRAME_RESET:
            return "reset";
        case eMSGTYPE_FRAME_STOP:
            return "stop";
        case eMSGTYPE_FRAME_FINALIZE:
            return "finalize";
        case eMSGTYPE_FRAME_SUBSCRIBE:
            return "subscribe";
        case eMSGTYPE_FRAME_UNSUBSCRIBE:
            return "unsubscribe";
        default:
            return nullptr;
    }
}

const char* CommandName(int id) {
    switch (id) {
        case eDASSERVICE_BUMP_EVENT:
            return "BumpEvent";
        case eDASSERVICE_DO_ACQUISITION:
            return "DoAcquisition";
        case eDASSERVICE_WHEEL_VELOCITY:
            return "WheelVelocity";
        case eDASSERVICE_POSE:
            return "Pose";
        case eDASSERVICE_POSE_CORRECTION:
            return "PoseCorrection";
        case eDASSERVICE_AGITATOR_AND_SUCTION:
            return "AgitatorAndSuction";
        case eDASSERVICE_DASHBOARD_PACKET:
            return "Dashboard";
        case eDASSERVICE_REQUEST_CURRENT_STATE:
            return "RequestCurrentState";
        case eDASSERVICE_SET_RTC_DATE:
            return "SetRTCDate";
        case eDASSERVICE_SENSOR_INIT:
            return "SensorInit";
        case eDASSERVICE_SET_FUSION_MODE:
            return "SetFusionMode";
        case eDASSERVICE_TRIGGER_INTERNAL_USING:
            return "TriggerInternalUsing";
        case eSIMDAS_TOUCH:
            return "touch";
        case eSIMDAS_REMOTE:
            return "remote";
        case eSIMDAS_INJECT:
            return "inject";
        case eSIMDAS_LIFT:
            return "lift";
        case eSIMDAS_PLACE:
            return "place";
        case eSIMDAS_USS_STATE:
            return "uss_state";
        case eSIMDAS_BATTERY:
            return "battery";
        case eSIMDAS_DOCK_BEAMS:
            return "dock_beams";
        case eSIMDAS_DOOR:
            return "door";
        case eSIMDAS_PLAN_COMPLETE:
            return "plan_complete";
        default:
            return nullptr;
    }
}

// The payload as `count` values of T; false when the frame holds fewer.
template <typename T>
bool ReadValues(AServiceMessage* message, T* values, int count) {
    // A longer payload is accepted and its tail ignored. A shorter one leaves `values` untouched,
    // so callers can preset defaults and ignore the result. Three floats, for example, need 12
    // bytes.
    const int length = count * static_cast<int>(sizeof(T));
    if (ReceivedPayloadLength(message) < length) {
        return false;
    }
    std::memcpy(values, message->GetPayload(), static_cast<size_t>(length));
    return true;
}

// Each member brings its own leading comma, so members can be strung together behind EventHead.
// The value must already be JSON: key "x" with value "1" gives ,"x":1.
std::string Member(const char* key, const std::string& value) {
    return std::string(",\"") + key + "\":" + value;
}

std::string Member(const char* key, long long value) {
    return Member(key, std::to_string(value));
}

std::string Member(const char* key, double value, int decimals) {
    return Member(key, SIMJSON_Number(value, decimals));
}

int64_t RobotMicroseconds(const OSAC::CTimeStamp& stamp) {
    return static_cast<int64_t>(stamp.m_nSeconds) * 1000000 + stamp.m_nMicroSeconds;
}

double MillisecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

// The last sound tick starts at minus SOUND_QUIET_TICKS, so that a run without sound counts as
// quiet from tick 0: 0 - (-N) >= N holds at once.
CSimDasService::CSimDasService()
    : m_bWorldReady(false),
      m_bEnded(false),
      m_poPublisher(nullptr),
      m_poTicker(nullptr),
      m_poWorker(nullptr),
      m_nLockstepWaitMs(0),
      m_nLockstepServices(0),
      m_bKeepTime(false),
      m_bAutoTimeLimit(false),
      m_dTimeLimit(kDefaultTimeLimit),
      m_bAwaiting(false),
      m_nAwaitingSequence(-1),
      m_nPublishedUs(0),
      m_sPending{},
      m_nLastContactSide(0),
      m_bLeftContacts(false),
      m_nContactTicks(0),
      m_bChargeShown(false),
      m_bWorked(false),
      m_nGaveUpTicks(0),
      m_bResumeAfterCharge(false),
      m_bSoundPlaying(false),
      m_nSoundTick(-SOUND_QUIET_TICKS),
      m_nSoundEndTicks(0) {
    m_sFacts.m_strFinalState = "none";
}

// The ticker goes first, since it posts work to this service. If EndRun has already stopped it,
// StopTicker finds no worker and returns.
CSimDasService::~CSimDasService() {
    StopTicker();
    m_poCamera.reset();
    delete m_poPublisher;
}

// Must run before the rest of OnInitialize, which takes the output folder, room, seed and time
// limit from here. An unknown MODE or DOCKED_END is reported and replaced by its default, so later
// code can compare against the known words alone.
void CSimDasService::ReadParameters() {
    m_sFacts.m_strRoom = SIMPARAM_Text(this, "ROOM", kDefaultRoom);
    m_sFacts.m_nSeed = static_cast<uint64_t>(SIMPARAM_Integer(this, "SEED", 1));
    const std::string mode = SIMPARAM_Text(this, "MODE", "realtime");
    if (mode != "realtime" && mode != "lockstep") {
        DEBG_Print(eDEBG_ERROR, "%s: MODE \"%s\" is neither realtime nor lockstep; realtime used\n",
                   GetName(), mode.c_str());
    }
    m_sFacts.m_strMode = mode == "lockstep" ? mode : "realtime";
    const int wait = static_cast<int>(SIMPARAM_Integer(this, "LOCKSTEP_WAIT_MS", kDefaultLockstepWaitMs));
    // Zero in real time. In lockstep a wait that is not positive falls back to the default: -5
    // becomes 40.
    m_nLockstepWaitMs = m_sFacts.m_strMode == "lockstep" ? (wait > 0 ? wait : kDefaultLockstepWaitMs) : 0;
    // "auto" needs the loaded room, so the limit stays 0 here and OnInitialize works it out after
    // the world is ready.
    m_bAutoTimeLimit = SIMPARAM_Text(this, "TIME_LIMIT", "") == "auto";
    m_nLockstepServices = static_cast<int>(SIMPARAM_Integer(this, "LOCKSTEP_SERVICES", 0));
    m_bKeepTime = SIMPARAM_Integer(this, "KEEP_TIME", 0) != 0;
    m_dTimeLimit = m_bAutoTimeLimit ? 0.0 : SIMPARAM_Number(this, "TIME_LIMIT", kDefaultTimeLimit);
    m_strOutput = SIMPARAM_Text(this, "OUTPUT_FOLDER", kDefaultOutput);
    m_sFacts.m_strPlanner = SIMPARAM_Text(this, "PLANNER", "");
    m_strDockedEnd = SIMPARAM_Text(this, "DOCKED_END", "contacts");
    if (m_strDockedEnd != "contacts" && m_strDockedEnd != "charging" && m_strDockedEnd != "never") {
        DEBG_Print(eDEBG_ERROR, "%s: DOCKED_END \"%s\" is not contacts, charging or never; contacts used\n",
                   GetName(), m_strDockedEnd.c_str());
        m_strDockedEnd = "contacts";
    }
    m_sFacts.m_dTimeScale = HOST_GetTimeScale();
    m_bMics = SIMPARAM_Integer(this, "MICS", 0) != 0;
    // MICS switches the sound on as well, because the microphone file is requested through
    // StartSound, which returns early without sound.
    m_bSound = SIMPARAM_Integer(this, "SOUND", 0) != 0 || m_bMics;
}

int CSimDasService::OnInitialize() {
    // Deleting null does nothing, so the first call passes; a repeated initialisation replaces the
    // earlier publisher instead of leaking it.
    delete m_poPublisher;
    m_poPublisher = new CDataAccessServiceMessage(GetName(), nullptr);
    ReadParameters();
    m_oLog.Open(CSimLogFile::PathForService(GetName()));
    std::string error;
    if (m_oFiles.Open(m_strOutput, &error) != 0) {
        // Without its folder the run has nowhere to put its figures: it does not start.
        DEBG_Print(eDEBG_ERROR, "%s: cannot write the run's files: %s\n", GetName(), error.c_str());
        m_oLog.WriteLine("cannot write the run's files: %s", error.c_str());
        // Set directly and not through EndRun, which would try to write the summary and "done"
        // into the folder that could not be opened. With the flag set, a later EndRun writes
        // nothing either.
        m_bEnded = true;
        return 0;
    }
    // Connected before Load, so that anything the world reports while loading is noted too.
    m_oWorld.SetLogSink([this](const std::string& text) { Note(text); });
    char room[PATH_MAX];
    const char* path = HOST_ResolvePath(m_sFacts.m_strRoom.c_str(), room, sizeof(room));
    if (path == nullptr || m_oWorld.Load(path, m_sFacts.m_nSeed, &error) != 0) {
        m_sFacts.m_strError = path == nullptr ? m_sFacts.m_strRoom + ": path too long" : error;
        DEBG_Print(eDEBG_ERROR, "%s: %s\n", GetName(), m_sFacts.m_strError.c_str());
        Note("room not loaded: " + m_sFacts.m_strError);
        // m_bWorldReady is still false here, so EndRun writes a summary without a world and leaves
        // out the pictures and the progress file.
        EndRun("error");
        return 0;
    }
    m_bWorldReady = true;
    StartCamera();
    StartSound(path);
    if (m_bAutoTimeLimit) {
        // The limit grows with the room's lower bound, but a small room still gets
        // AUTO_LIMIT_MIN_SECONDS.
        m_dTimeLimit =
            std::max(AUTO_LIMIT_MIN_SECONDS, AUTO_LIMIT_FACTOR * m_oWorld.Truth().LowerBoundSeconds());
    }
    Note("run: room " + m_sFacts.m_strRoom + ", seed " + std::to_string(m_sFacts.m_nSeed) + ", " +
         m_sFacts.m_strMode + ", time scale " + SIMJSON_Number(m_sFacts.m_dTimeScale, 3) + ", time limit " +
         SIMJSON_Number(m_dTimeLimit, 1) + " s");
    // The ticker comes last: once it runs, ticks can arrive, and Tick relies on the world, camera,
    // sound and time limit prepared above.
    StartTicker();
    return 0;
}

void CSimDasService::StartTicker() {
    m_tStarted = std::chrono::steady_clock::now();
    // The ticker is given the service's own name; OnMessage accepts a tick only when the sender's
    // id belongs to that name.
    m_poTicker = new CSimDasTicker(GetName(), m_nLockstepWaitMs, m_nLockstepServices, m_bKeepTime);
    m_poWorker = new CWorker("/DASTick", m_poTicker, kTickerPriority, kTickerBufferSize);
    m_poWorker->DoWork("", 0);
}

// The ticker's figures are read after Join, when the worker has finished, and before the pointers
// are cleared. A second call finds no worker and returns, so the figures of the first call stay.
void CSimDasService::StopTicker() {
    if (m_poWorker == nullptr) {
        return;
    }
    m_poWorker->DoFinalize();
    m_poWorker->Join();
    m_sFacts.m_nLockstepMisses = m_poTicker->LockstepMisses();
    m_sFacts.m_nPaceRestarts = m_poTicker->Restarts();
    m_sFacts.m_bReproducible = m_poTicker->IsSettlePaced();
    delete m_poWorker;
    m_poWorker = nullptr;
    m_poTicker = nullptr;
}

// Only the wheels are stopped. The ticker, the files and the run itself go on.
int CSimDasService::OnReset() {
    m_oWorld.StopWheels();
    return 0;
}

int CSimDasService::OnFinalize() {
    // Whoever stops the run on an interrupt leaves this marker in the run's folder first.
    std::error_code failure;
    // The form with an error code does not throw; a failed lookup counts as not interrupted. The
    // flag is set before EndRun because the summary is made from m_sFacts. If the run has already
    // ended, its summary and first reason stay as they are.
    m_sFacts.m_bInterrupted = std::filesystem::exists(m_oFiles.Path(INTERRUPTED_MARKER), failure);
    EndRun(m_sFacts.m_bInterrupted ? "interrupted" : "finalized");
    m_oFiles.Close();
    return 0;
}

// Framework frames are written down only; every message, logged or not, goes on to
// AService::OnReceive.
int CSimDasService::OnReceive(AServiceMessage* message) {
    if (message != nullptr && message->IsFrameValid()) {
        const int type = message->GetMessageFrameworkType();
        const char* frame = FrameName(type);
        const char* sender = message->GetMessageSenderName();
        if (frame != nullptr && m_oFiles.IsOpen()) {
            std::string members = Member("frame", SIMJSON_String(frame)) +
                                  Member("from", SIMJSON_String(sender != nullptr ? sender : "?"));
            if (type == eMSGTYPE_FRAME_SUBSCRIBE || type == eMSGTYPE_FRAME_UNSUBSCRIBE) {
                const SubscribeMessageBody_t* body = message->GetSubscribeBody();
                const char* topic = CPortMap::GetInstance()->GetTopicName(body->m_nTopicId);
                const char* by = CPortMap::GetInstance()->GetServiceName(body->m_nSubscriberId);
                members += Member("topic", SIMJSON_String(topic != nullptr ? topic : "?")) +
                           Member("by", SIMJSON_String(by != nullptr ? by : "?"));
            } else {
                members += Member("reply", static_cast<long long>(message->GetMessageFrameworkParam()));
            }
            m_oFiles.AddEvent(EventHead("framework") + members + "}");
        }
    }
    return AService::OnReceive(message);
}

int CSimDasService::OnMessage(AServiceMessage* message) {
    const int id = message->GetMessageType();
    if (id == eSIMDAS_TICK) {
        // Only the service's own ticker paces the world.
        if (message->GetMessageSender() == CPortMap::GetInstance()->GetServiceId(GetName())) {
            Tick(message->GetMessageParam());
        }
        return 0;
    }
    if (id == eSIMDAS_RECORD) {
        // The run's record ends with its end: what the services publish as they stop after it
        // (the application's power-off prompt, say) is not the run's.
        if (m_bEnded) {
            return 0;
        }
        std::string members(reinterpret_cast<const char*>(message->GetPayload()),
                            static_cast<size_t>(ReceivedPayloadLength(message)));
        // The members are spliced into the event as they came, so line breaks are turned into
        // blanks first to keep the sender from breaking the event's line.
        for (char& c : members) {
            c = (c == '\n' || c == '\r') ? ' ' : c;
        }
        const char* sender = message->GetMessageSenderName();
        const bool note = message->GetMessageParam() == eSIMDASRECORD_NOTE;
        // Only publications move the playback state; a note that merely quotes one must not.
        if (!note) {
            FollowSound(members);
        }
        m_oFiles.AddEvent(
            EventHead(note ? "note" : "publication") +
            Member(note ? "from" : "seen_by", SIMJSON_String(sender != nullptr ? sender : "?")) +
            (members.empty() ? "" : "," + members) + "}");
        return 0;
    }
    if (id == eSIMDAS_END) {
        const std::string reason(reinterpret_cast<const char*>(message->GetPayload()),
                                 static_cast<size_t>(std::min(ReceivedPayloadLength(message), 64)));
        const char* sender = message->GetMessageSenderName();
        Note("the run ends at the request of " + std::string(sender != nullptr ? sender : "?") + ": " +
             reason);
        EndRun(reason.empty() ? "ended" : reason);
        return 0;
    }
    // The range covers 0x3E1 to 0x3E7. The dock beams, the door and the plan's end have ids behind
    // the record and end requests, so they are named singly. Everything left goes to
    // HandleCommand, which logs unknown ids as well.
    if ((id >= eSIMDAS_TOUCH && id <= eSIMDAS_BATTERY) || id == eSIMDAS_DOCK_BEAMS || id == eSIMDAS_DOOR ||
        id == eSIMDAS_PLAN_COMPLETE) {
        HandleScenario(message, id);
        return 0;
    }
    HandleCommand(message, id);
    return 0;
}

// The order matters: the previous row is closed before the world steps, the packet goes out before
// an answer is awaited, and the checks that can end the run come last. Ticks that arrive after the
// end are dropped.
void CSimDasService::Tick(int64_t sequence) {
    if (m_bEnded) {
        return;
    }
    FinishPendingRow();
    const SimTick_t& tick = m_oWorld.Step();
    if (m_bSound) {
        m_oSound.Advance(m_oWorld, tick.m_sTrace, m_poTicker->IsLockstep());
    }
    // In lockstep the robot clock is the packet count: the packet and everything the program does
    // with it carry its time.
    if (m_poTicker->IsLockstep()) {
        // Rounded, not cut, so that a product a hair below a whole number loses no microsecond on
        // each tick. The clock is set before Publish, which reads it to date the packet.
        const long long tickUs = std::llround(CSimWorld::TICK_SECONDS * 1e6);
        HOST_LockstepSetRobotTime(static_cast<long long>(m_oWorld.Ticks()) * tickUs);
    }
    if (m_poCamera != nullptr) {
        m_poCamera->SetPose(tick.m_nTick, m_oWorld.Ticks() * CSimWorld::TICK_SECONDS, m_oWorld.TruePose());
    }
    Publish(tick);
    // From here the first wheel command stamped at or after the publication counts as the answer
    // to this packet. WheelVelocity then clears the flag and hands the stored sequence back to the
    // ticker.
    m_bAwaiting = true;
    m_nAwaitingSequence = sequence;
    // NaN stands for "no answer yet"; it stays in the row if none arrives before the next tick.
    m_sPending = {true, tick.m_nTick, std::numeric_limits<double>::quiet_NaN(), tick.m_sSensor,
                  tick.m_sTrace};
    // Counted on the change from no contact to contact: leaning on a wall for 50 ticks is one
    // collision, and so is a contact that moves straight from one side to another.
    if (tick.m_sTrace.m_nContactSide != 0 && m_nLastContactSide == 0) {
        ++m_sFacts.m_nCollisions;
    }
    m_nLastContactSide = tick.m_sTrace.m_nContactSide;
    m_sFacts.m_strActivity =
        SIM_RobotActivity(tick.m_sTrace.m_nCommandV, tick.m_sTrace.m_nCommandW, tick.m_sTrace.m_nContactSide,
                          m_oWorld.IsLifted(), m_oWorld.OnContacts());
    if (m_oWorld.Ticks() % PROGRESS_TICKS == 0) {
        m_oFiles.FlushTrace();
        m_oFiles.WriteWholeAside("progress.json", SIM_ProgressJson(m_sFacts, m_oWorld));
    }
    // Must come before the checks below: they can call EndRun, which stops the ticker and sets
    // m_poTicker to null.
    m_poTicker->TickHandled(sequence);

    WatchContacts();
    WatchGivingUp();
    if (m_bEnded) {
        return;
    }
    // A fall takes precedence over the time limit. Finished recharges do not count against the
    // limit: with 600 s allowed and 200 s recharged, the run ends at 800 simulated seconds. The
    // 1e-9 absorbs rounding in the product, and a limit of 0 or less switches the check off.
    if (m_oWorld.HasFallen()) {
        EndRun("fall");
    } else if (m_dTimeLimit > 0.0 &&
               m_oWorld.Ticks() * CSimWorld::TICK_SECONDS - m_sFacts.m_dRechargeSeconds >=
                   m_dTimeLimit - 1e-9) {
        EndRun("time limit");
    }
}

void CSimDasService::Publish(const SimTick_t& tick) {
    for (const DasEvent_t& event : tick.m_asEvents) {
        m_poPublisher->DasPublishEvent(&event);
        m_oFiles.AddEvent(EventHead("DasEvent") + Member("code", SIMJSON_Hex32(event.m_nEventType)) +
                          Member("bits", SIMJSON_Hex32(event.m_nEventParam)) + "}");
    }
    // The packet is dated on two clocks just before it goes out. The robot clock is compared with
    // the stamps of later commands; the steady clock measures the answer time in lockstep, where
    // the robot clock moves only from tick to tick.
    m_nPublishedUs = RobotMicroseconds(OSAC::CTimeStamp::GetDateTime());
    m_tPublished = std::chrono::steady_clock::now();
    m_poPublisher->DasPublishSensorData(&tick.m_sSensor);
    // Publishing reaches subscribers only, so a topic without any costs nothing.
    if (tick.m_bExtSensorDue) {
        m_poPublisher->DasPublishExtraSensorData(&tick.m_sExtSensor);
    }
}

// Called by the next tick and by EndRun. A packet still unanswered at that point counts as missed,
// and clearing the awaiting flag keeps a late command from being taken for its answer.
void CSimDasService::FinishPendingRow() {
    if (!m_sPending.m_bPresent) {
        return;
    }
    if (m_bAwaiting) {
        m_sFacts.m_oLatency.AddMissed();
        m_bAwaiting = false;
    }
    const PendingRow_t& row = m_sPending;
    // The row carries the time at the end of its tick, so tick 0 is dated one tick length after
    // the start.
    m_oFiles.AddTraceRow((row.m_nTick + 1) * CSimWorld::TICK_SECONDS, row.m_nTick, row.m_sSensor,
                         row.m_sTrace, row.m_dLatencyMs);
    m_sPending.m_bPresent = false;
}

// Counts unbroken ticks on the dock's contacts. A robot that starts the run on the dock is not
// docked by that: counting begins only after it has left the contacts once. Each gap starts the
// count anew.
void CSimDasService::WatchContacts() {
    if (!m_oWorld.OnContacts()) {
        // Leaving after having docked: the robot charged there and goes on with its run.
        if (m_nContactTicks >= DOCKED_TICKS) {
            // The whole stay is credited, its first DOCKED_TICKS included; a shorter touch adds
            // nothing. The time limit in Tick and the cleaning figures use this sum.
            m_sFacts.m_dRechargeSeconds += m_nContactTicks * CSimWorld::TICK_SECONDS;
            m_sFacts.m_dDockedSeconds = -1.0;  // docked again only at the next docking
        }
        m_bLeftContacts = true;
        m_nContactTicks = 0;
        m_bChargeShown = false;
        return;
    }
    if (!m_bLeftContacts) {
        return;
    }
    // The equality lets this branch run once per docking. The time is dated back to the first tick
    // of contact: if DOCKED_TICKS were 50 and reached at tick 1000, it would be 1000 - 50 + 1 =
    // 951.
    if (++m_nContactTicks == DOCKED_TICKS) {
        m_sFacts.m_dDockedSeconds = (m_oWorld.Ticks() - DOCKED_TICKS + 1) * CSimWorld::TICK_SECONDS;
        if (!DockedRunIsOver()) {
            Note("docked");
        }
    }
    // Asked again on each later tick, since the robot may show its charge, or its sound may end,
    // only after it has docked.
    if (m_nContactTicks >= DOCKED_TICKS && DockedRunIsOver() && !AwaitSoundEnd()) {
        EndRun("docked");
    }
}

// True means the run should wait. Quiet needs both a stopped playback and SOUND_QUIET_TICKS since
// the last playback message. Only ticks that are not quiet are counted, and once SOUND_END_TICKS
// are used up the run ends even if a sound still plays. The cast keeps the subtraction signed, as
// m_nSoundTick may be negative.
bool CSimDasService::AwaitSoundEnd() {
    const bool quiet = !m_bSoundPlaying && int64_t(m_oWorld.Ticks()) - m_nSoundTick >= SOUND_QUIET_TICKS;
    return !quiet && ++m_nSoundEndTicks <= SOUND_END_TICKS;
}

// Works on the JSON text without parsing it, so the sender must write the members exactly so, with
// no blank after the colon. Each PlaybackState message restarts the quiet time; id 0xA04 sets the
// playing flag, 0xA03 clears it, and another id leaves it alone.
void CSimDasService::FollowSound(const std::string& members) {
    if (members.find("\"topic\":\"PlaybackState\"") == std::string::npos) {
        return;
    }
    m_nSoundTick = m_oWorld.Ticks();
    if (members.find("\"id\":\"0xA04\"") != std::string::npos) {
        m_bSoundPlaying = true;
    } else if (members.find("\"id\":\"0xA03\"") != std::string::npos) {
        m_bSoundPlaying = false;
    }
}

// Applies only when the run is to end with a charge. The robot must first have shown "working" or
// "homing", or the standby before its start would end the run. The idle ticks must be consecutive:
// another state or a touch of the contacts sets the count back to 0.
void CSimDasService::WatchGivingUp() {
    if (m_bEnded || m_strDockedEnd != "charging") {
        return;
    }
    const std::string& state = m_sFacts.m_strFinalState;
    m_bWorked = m_bWorked || state == "working" || state == "homing";
    const bool idle = state == "standby" || state == "error";
    m_nGaveUpTicks = m_bWorked && idle && !m_oWorld.OnContacts() ? m_nGaveUpTicks + 1 : 0;
    if (m_nGaveUpTicks >= GAVE_UP_TICKS) {
        EndRun(state == "error" ? "error state" : "standby");
    }
}

// With "contacts" docking is enough, with "never" it does not end the run, and with "charging" the
// last state shown on the dashboard decides.
bool CSimDasService::DockedRunIsOver() const {
    if (m_strDockedEnd == "charging") {
        // A robot sent home by a low battery charges and then resumes its run by itself.
        if (m_sFacts.m_strFinalState == "charging") {
            return !m_bResumeAfterCharge;
        }
        // Once it has shown a charge, the robot's next state is its own (leaving to resume).
        return !m_bChargeShown && m_nContactTicks >= CHARGING_WAIT_TICKS;
    }
    return m_strDockedEnd == "contacts";
}

// The first reason wins. A later call, such as the one from OnFinalize, only makes sure that the
// ticker is stopped and writes nothing again.
void CSimDasService::EndRun(const std::string& reason) {
    if (m_bEnded) {
        StopTicker();
        return;
    }
    m_bEnded = true;
    // Stopped before the summary is made, because StopTicker fills in the lockstep figures it
    // contains.
    StopTicker();
    if (m_poCamera != nullptr) {
        m_poCamera->Finish();
    }
    m_oSound.Finish();
    // The last tick's row is still pending. It is closed before the flush so that the trace is
    // complete, and before the summary so that a missing answer is counted.
    FinishPendingRow();
    m_oFiles.FlushTrace();
    m_sFacts.m_strEndReason = reason;
    // Without a loaded room the ticker never started and m_tStarted was not set, hence 0.
    m_sFacts.m_dWallSeconds = m_bWorldReady ? MillisecondsSince(m_tStarted) / 1000.0 : 0.0;
    const CSimWorld* world = m_bWorldReady ? &m_oWorld : nullptr;
    if (m_oFiles.WriteWhole("summary.json", SIM_SummaryJson(m_sFacts, world)) != 0) {
        DEBG_Print(eDEBG_ERROR, "%s: cannot write %s\n", GetName(), m_oFiles.Path("summary.json").c_str());
    }
    if (world != nullptr) {
        m_oFiles.WriteWhole("progress.json", SIM_ProgressJson(m_sFacts, m_oWorld));
        std::string error;
        if (CRunPicture::WritePng(m_oWorld, SIM_PictureCaption(m_sFacts, m_oWorld),
                                  m_oFiles.Path("run.png").c_str(), &error) != 0) {
            Note("run picture not written: " + error);
        }
        const CRoomRaster& raster = m_oWorld.Raster();
        const CGroundTruth& truth = m_oWorld.Truth();
        // Classified once, so that the figures in loss.json and the picture in loss.png rest on
        // the same classes.
        const std::vector<uint8_t> lossClasses =
            CLossMap::Classify(raster, truth, m_oWorld.StartPose().m_dTheta);
        m_oFiles.WriteWhole("loss.json", CLossMap::Json(CLossMap::Figures(raster, truth, lossClasses)));
        if (CLossMap::WritePng(raster, truth, lossClasses, m_oFiles.Path("loss.png").c_str(), &error) != 0) {
            Note("loss picture not written: " + error);
        }
    }
    m_oFiles.AddEvent(EventHead("end") + Member("reason", SIMJSON_String(reason)) + "}");
    m_oLog.WriteLine("run ended: %s after %.2f simulated seconds", reason.c_str(),
                     m_oWorld.Ticks() * CSimWorld::TICK_SECONDS);
    // Last: whoever started the run reads the other files once this one exists.
    m_oFiles.WriteWhole("done", reason + "\n");
}

// The ceiling camera is served from this process, at the robot's true pose.
void CSimDasService::StartCamera() {
    SimCameraHostConfig_t config;
    SimCameraModel_t& model = config.m_sModel;
    // Each value read passes the model's own value as the fallback, so a missing parameter leaves
    // the default in place.
    model.m_dCenterX = SIMPARAM_Number(this, "CAMERA_CENTER_X", model.m_dCenterX);
    model.m_dCenterY = SIMPARAM_Number(this, "CAMERA_CENTER_Y", model.m_dCenterY);
    model.m_dFocal = SIMPARAM_Number(this, "CAMERA_FOCAL", model.m_dFocal);
    model.m_dK = SIMPARAM_Number(this, "CAMERA_K", model.m_dK);
    model.m_dMountX = SIMPARAM_Number(this, "CAMERA_MOUNT_X", model.m_dMountX);
    model.m_dMountY = SIMPARAM_Number(this, "CAMERA_MOUNT_Y", model.m_dMountY);
    model.m_dMountTheta = SIMPARAM_Number(this, "CAMERA_MOUNT_THETA", model.m_dMountTheta);
    model.m_dLensHeight = SIMPARAM_Number(this, "CAMERA_LENS_HEIGHT", model.m_dLensHeight);
    config.m_nSensorId = static_cast<int>(SIMPARAM_Integer(this, "CAMERA_SENSOR", 118));
    config.m_nSeed = m_sFacts.m_nSeed;
    config.m_bKeepFrames = SIMPARAM_Integer(this, "CAMERA_FRAMES", 0) != 0;
    config.m_strFolder = m_oFiles.Path("");
    config.m_strFolder.pop_back();
    char device[PATH_MAX];
    const std::string robotDevice = SIMPARAM_Text(this, "CAMERA_DEVICE", "/dev/video0");
    const char* path = HOST_ResolvePath(robotDevice.c_str(), device, sizeof(device));
    std::string error = path == nullptr ? robotDevice + ": path too long" : "";
    if (path != nullptr) {
        config.m_strSocketPath = path;
        std::error_code failure;
        std::filesystem::create_directories(std::filesystem::path(path).parent_path(), failure);
        char clone[PATH_MAX];
        if (HOST_ResolvePath("/dev/camclone", clone, sizeof(clone)) != nullptr) {
            config.m_strClonePath = clone;
        }
        m_poCamera = std::make_unique<CSimCameraHost>(m_oWorld.Room(), config);
        if (m_poCamera->Start(&error) != 0) {
            m_poCamera.reset();
        }
    }
    // A missing camera does not stop the run: Tick and EndRun test the pointer before they use it.
    if (m_poCamera == nullptr) {
        Note("no ceiling camera: " + error);
    }
}

// A case that succeeds returns. A `break` leads to the refusal at the bottom, so a payload that is
// too short is logged and leaves the world unchanged.
void CSimDasService::HandleCommand(AServiceMessage* message, int id) {
    switch (id) {
        case eDASSERVICE_WHEEL_VELOCITY:
            WheelVelocity(message);
            return;
        case eDASSERVICE_BUMP_EVENT:
            m_oWorld.EchoBump(static_cast<uint32_t>(message->GetMessageParam()));
            LogCommand(message,
                       Member("bits", SIMJSON_Hex32(static_cast<uint32_t>(message->GetMessageParam()))));
            return;
        case eDASSERVICE_POSE:
        case eDASSERVICE_POSE_CORRECTION: {
            float pose[3];
            if (!ReadValues(message, pose, 3)) {
                break;
            }
            if (id == eDASSERVICE_POSE) {
                m_oWorld.AdoptPose(pose[0], pose[1], pose[2]);
            } else {
                m_oWorld.SetPoseCorrection(pose[0], pose[1], pose[2]);
            }
            LogCommand(message,
                       Member("x", pose[0], 2) + Member("y", pose[1], 2) + Member("theta", pose[2], 3));
            return;
        }
        case eDASSERVICE_AGITATOR_AND_SUCTION: {
            int16_t values[4];
            if (!ReadValues(message, values, 4)) {
                break;
            }
            m_oWorld.SetAgitatorSuction(values[0], values[1], values[2], values[3]);
            LogCommand(message, Member("agitator_on", values[0]) + Member("agitator_speed", values[1]) +
                                    Member("suction_on", values[2]) + Member("suction_speed", values[3]));
            return;
        }
        case eDASSERVICE_DASHBOARD_PACKET:
            Dashboard(message);
            return;
        case eDASSERVICE_REQUEST_CURRENT_STATE:
            // Logged before the answer is published, so that the events show the command ahead of
            // its reply.
            LogCommand(message, "");
            PublishAnswer(m_oWorld.CurrentState(), "state");
            return;
        case eDASSERVICE_SET_RTC_DATE: {
            RtcTimeDate_t date;
            if (!ReadValues(message, &date, 1)) {
                break;
            }
            char text[32];
            // The year is kept to two digits behind a fixed "20": 24 becomes 2024. The text takes
            // 19 characters and its terminator.
            std::snprintf(text, sizeof(text), "20%02u-%02u-%02u %02u:%02u:%02u", date.nYear % 100u,
                          date.nMonth, date.nDay, date.nHour, date.nMinute, date.nSecond);
            LogCommand(message, Member("date", SIMJSON_String(text)));
            return;
        }
        case eDASSERVICE_SENSOR_INIT:
            SensorInit(message);
            return;
        case eDASSERVICE_SET_FUSION_MODE:
            m_oWorld.SetFusionMode(message->GetMessageParam());
            LogCommand(message, Member("mode", static_cast<long long>(message->GetMessageParam())));
            return;
        case eDASSERVICE_DO_ACQUISITION:
        case eDASSERVICE_TRIGGER_INTERNAL_USING:
            // Passed without quotes, so it stands in the event as the JSON value true, not as a
            // string.
            LogCommand(message, Member("ignored", std::string("true")));
            return;
        default:
            LogCommand(message, Member("unknown", std::string("true")));
            return;
    }
    LogCommand(message, Member("refused", SIMJSON_String("payload too short")));
}

void CSimDasService::WheelVelocity(AServiceMessage* message) {
    int32_t velocity[2];
    if (!ReadValues(message, velocity, 2)) {
        LogCommand(message, Member("refused", SIMJSON_String("payload too short")));
        return;
    }
    // Applied whether or not the command is late; only the latency and the word to the ticker
    // depend on the match below.
    m_oWorld.SetWheelVelocity(velocity[0], velocity[1]);
    ++m_sFacts.m_nCommands;
    // The sender's stamp tells which packet the command answers: one sent before the last packet
    // went out answers an earlier one, late.
    const int64_t sentUs = RobotMicroseconds(message->GetMessageTimeStamp());
    double latency = std::numeric_limits<double>::quiet_NaN();
    // At most one command per packet passes, since the flag is cleared inside. In lockstep the
    // real time elapsed is multiplied by the time scale; otherwise the two robot stamps are
    // subtracted, so 12500 microseconds give 12.5 ms.
    if (m_bAwaiting && sentUs >= m_nPublishedUs) {
        latency = HOST_LockstepRobotTime() >= 0 ? MillisecondsSince(m_tPublished) * HOST_GetTimeScale()
                                                : (sentUs - m_nPublishedUs) / 1000.0;
        m_bAwaiting = false;
        m_sPending.m_dLatencyMs = latency;
        m_sFacts.m_oLatency.Add(latency);
        // Commands can still arrive after EndRun has stopped the ticker and cleared the pointer.
        if (m_poTicker != nullptr) {
            m_poTicker->CommandArrived(m_nAwaitingSequence);
        }
    }
    LogCommand(message,
               Member("v", velocity[0]) + Member("w", velocity[1]) + Member("latency_ms", latency, 3));
}

void CSimDasService::Dashboard(AServiceMessage* message) {
    uint8_t packet[DAS_DASHBOARD_PACKET_LENGTH];
    if (!ReadValues(message, packet, DAS_DASHBOARD_PACKET_LENGTH)) {
        LogCommand(message, Member("refused", SIMJSON_String("payload too short")));
        return;
    }
    m_sFacts.m_strFinalState = SIM_RobotStateName(packet[10]);
    const bool bCharging = m_sFacts.m_strFinalState == "charging";
    // While charging, a value in the upper four bits of byte 11 marks a charge after which the run
    // resumes: 0x20 sets the flag, 0x05 does not. DockedRunIsOver then keeps the run open.
    m_bResumeAfterCharge = bCharging && (packet[11] & 0xF0) != 0;
    // Stays set through later states until WatchContacts sees the robot leave the dock.
    m_bChargeShown = m_bChargeShown || (bCharging && m_oWorld.OnContacts());
    LogCommand(message, Member("state", static_cast<long long>(packet[10])) +
                            Member("state_name", SIMJSON_String(m_sFacts.m_strFinalState)) +
                            Member("mode", static_cast<long long>(packet[11])) +
                            Member("battery", static_cast<long long>(packet[12])) +
                            Member("packet", SIMJSON_HexBytes(packet, DAS_DASHBOARD_PACKET_LENGTH)));
}

void CSimDasService::SensorInit(AServiceMessage* message) {
    const uint32_t mode = static_cast<uint32_t>(message->GetMessageParam());
    PoseData_t pose;
    // The payload is read only in the two modes that carry a pose. If it is too short, the
    // initialisation still goes ahead, with a null pose.
    const bool posed =
        (mode == eDASEVENTPARAM_SENSORINIT_POSE || mode == eDASEVENTPARAM_SENSORINIT_POSE_MAPREUSE) &&
        ReadValues(message, &pose, 1);
    std::string members = Member("mode", SIMJSON_Hex32(mode));
    if (posed) {
        members +=
            Member("x", pose.m_fXmm, 2) + Member("y", pose.m_fYmm, 2) + Member("theta", pose.m_fTheta, 3);
    }
    LogCommand(message, members);
    PublishAnswer(m_oWorld.SensorInit(mode, posed ? &pose : nullptr), "answer");
}

// Answers go out at once and do not wait for the next tick's events. The extra "reason" member
// tells them apart from those in the log.
void CSimDasService::PublishAnswer(const DasEvent_t& event, const char* kind) {
    m_poPublisher->DasPublishEvent(&event);
    m_oFiles.AddEvent(EventHead("DasEvent") + Member("code", SIMJSON_Hex32(event.m_nEventType)) +
                      Member("bits", SIMJSON_Hex32(event.m_nEventParam)) +
                      Member("reason", SIMJSON_String(kind)) + "}");
}

// Where a sensible default exists, the result of ReadValues is ignored: a remote code without a
// payload goes to receiver -1 with a hold of 0. Holds arrive in milliseconds and reach the world
// in seconds, 1500 as 1.5.
void CSimDasService::HandleScenario(AServiceMessage* message, int id) {
    const int param = message->GetMessageParam();
    std::string members;
    switch (id) {
        case eSIMDAS_TOUCH: {
            int32_t holdMs = 0;
            ReadValues(message, &holdMs, 1);
            m_oWorld.PressTouchKeys(static_cast<uint32_t>(param), holdMs / 1000.0);
            members = Member("bits", SIMJSON_Hex32(static_cast<uint32_t>(param))) + Member("hold_ms", holdMs);
            break;
        }
        case eSIMDAS_REMOTE: {
            int32_t values[2] = {-1, 0};
            ReadValues(message, values, 2);
            m_oWorld.SendRemoteCode(static_cast<uint8_t>(param), values[0], values[1] / 1000.0);
            members = Member("code", static_cast<long long>(param)) + Member("receiver", values[0]) +
                      Member("hold_ms", values[1]);
            break;
        }
        case eSIMDAS_INJECT: {
            // An event has no usable default, so a short payload is refused here.
            uint32_t values[2];
            if (!ReadValues(message, values, 2)) {
                members = Member("refused", SIMJSON_String("payload too short"));
                break;
            }
            m_oWorld.Inject(values[0], values[1]);
            members = Member("code", SIMJSON_Hex32(values[0])) + Member("bits", SIMJSON_Hex32(values[1]));
            break;
        }
        case eSIMDAS_LIFT:
            m_oWorld.Lift();
            break;
        case eSIMDAS_PLACE: {
            float pose[3];
            // Anything under 12 bytes counts as no pose and puts the robot back where it was
            // lifted.
            if (ReadValues(message, pose, 3)) {
                const SimPose_t place = {pose[0], pose[1], pose[2]};
                m_oWorld.Place(&place);
                members = Member("x", pose[0], 1) + Member("y", pose[1], 1) + Member("theta", pose[2], 2);
            } else {
                m_oWorld.Place(nullptr);
            }
            break;
        }
        case eSIMDAS_USS_STATE: {
            int32_t values[2] = {-1, -1};
            ReadValues(message, values, 2);
            m_oWorld.ForceUltrasonicState(values[0], values[1]);
            members = Member("left", values[0]) + Member("right", values[1]);
            break;
        }
        case eSIMDAS_BATTERY:
            m_oWorld.SetBatteryPercent(param);
            members = Member("percent", static_cast<long long>(param));
            break;
        case eSIMDAS_DOCK_BEAMS:
            m_oWorld.CutDockBeams(param);
            members = Member("seconds", static_cast<long long>(param));
            break;
        case eSIMDAS_DOOR: {
            // Without a payload the door is shut.
            int32_t shut = 1;
            ReadValues(message, &shut, 1);
            members = Member("door", static_cast<long long>(param)) + Member("shut", shut != 0 ? 1 : 0);
            if (!m_oWorld.CommandDoor(param, shut != 0))
                members += Member("refused", SIMJSON_String("the room has no such door"));
            break;
        }
        case eSIMDAS_PLAN_COMPLETE:
            // The cleaning ends at the first cleaning plan's end: what follows is the way home.
            // A homing plan's end (a charge in the middle of the run, the way home) is not one.
            members = Member("condition", static_cast<long long>(param));
            // Only the first cleaning plan counts: the stored time is negative until it is set.
            // The recharge time up to then is kept beside it, because the total can still grow on
            // later dockings.
            if (param < ePLANNINGSERVICE_HOMINGPLANENDING_HOME && m_sFacts.m_dPlanCompleteSeconds < 0.0) {
                m_sFacts.m_dPlanCompleteSeconds = m_oWorld.Ticks() * CSimWorld::TICK_SECONDS;
                m_sFacts.m_dRechargeBeforePlanComplete = m_sFacts.m_dRechargeSeconds;
            }
            break;
        default:
            break;
    }
    LogCommand(message, members);
}

void CSimDasService::StartSound(const std::string& roomPath) {
    if (!m_bSound) {
        return;
    }
    const size_t slash = roomPath.rfind('/');
    // The sound gets the folder of the room file, so "/a/b/x.room" gives "/a/b" and a bare file
    // name gives ".". An empty microphone path means that no recording was asked for.
    m_oSound.Start(
        m_oWorld, m_sFacts.m_nSeed, slash == std::string::npos ? "." : roomPath.substr(0, slash),
        m_bMics ? m_oFiles.Path("mics.wav") : "", [this](const std::string& text) { Note(text); },
        [this](const std::string& json) { m_oFiles.AddEvent(json); });
}

// Opens a JSON object and leaves it open: the caller appends its members and the closing brace.
// Ticks() counts finished steps while ticks are numbered from 0, so the latest is one less, and -1
// before the first step.
std::string CSimDasService::EventHead(const char* kind) const {
    const long long latest = static_cast<long long>(m_oWorld.Ticks()) - 1;
    return "{\"t\":" + SIMJSON_Number(m_oWorld.Ticks() * CSimWorld::TICK_SECONDS, 2) +
           Member("tick", latest) + Member("kind", SIMJSON_String(kind));
}

void CSimDasService::LogCommand(AServiceMessage* message, const std::string& members) {
    const int id = message->GetMessageType();
    const char* name = CommandName(id);
    const char* sender = message->GetMessageSenderName();
    char hex[16];
    std::snprintf(hex, sizeof(hex), "0x%03X", static_cast<unsigned>(id));
    // Scenario ids start at 0x3E1, above the robot program's own, so one comparison separates the
    // two kinds.
    m_oFiles.AddEvent(EventHead(id >= eSIMDAS_TOUCH ? "scenario" : "command") +
                      Member("id", SIMJSON_String(hex)) +
                      Member("name", SIMJSON_String(name != nullptr ? name : "?")) +
                      Member("from", SIMJSON_String(sender != nullptr ? sender : "?")) + members + "}");
}

// Also serves as the sink for the world and the sound, so their remarks land in the service's log
// and among the run's events alike.
void CSimDasService::Note(const std::string& text) {
    m_oLog.WriteLine("%s", text.c_str());
    m_oFiles.AddEvent(EventHead("note") + Member("text", SIMJSON_String(text)) + "}");
}

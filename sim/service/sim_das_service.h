#pragma once
// The simulated robot "/DAS": the sensor/actuator board as the robot program meets it, in
// front of the simulated robot and room of sim/world. It publishes "DasEvent" (0x306), then
// "Sensor" (0x303) once per 20 ms tick and "ExtSensor" (0x312) every fifth tick, takes the
// commands 0x308 to 0x315 and the scenario requests of "/Tester" (sim_das_request.h), answers
// 0x30F and 0x313 at once with a "DasEvent", and answers lifecycle frames with their reply id;
// a reset zeroes the wheel command. It measures the latency from each "Sensor" packet to the
// wheel command that answers it (robot clock: from the packet's publication to the command's
// send stamp; a command sent before the packet answers an earlier one), and writes the run's files
// (sim_run_files.h). The run ends at its time limit, when the robot has docked, when it fell, or
// at the request of the scenario driver (eSIMDAS_END: "plan complete"); the service then writes
// summary.json, run.png and last the marker "done" (holding the reason), stops ticking and
// waits for its finalize frame.
//
// Parameters (its parameter files; "general.xml" overrides them):
//   "ROOM"             room file, a robot path        default "/usr/rcfg/sim/rooms/r0_empty.room"
//   "SEED"             seed of all noise               1
//   "MODE"             "realtime" or "lockstep"        "realtime"
//   "LOCKSTEP_WAIT_MS" robot ms a lockstep packet waits for its wheel command   40
//   "LOCKSTEP_SERVICES" services of the run: the first lockstep packet waits for them to start  0
//   "KEEP_TIME"        1: a lockstep packet also waits for its robot time on the machine's
//                      clock, scaled, for a run that people or peers on the wall clock join  0
//   "TIME_LIMIT"       simulated seconds; 0: none;     600
//                      "auto": 10 x the room's lower bound of the cleaning time, at least 600
//                      A charge on the dock that the robot left again does not count: the
//                      limit bounds the run's work, as its time ratios do.
//   "OUTPUT_FOLDER"    robot path of the run's files   "/usr/data/sim"
//   "DOCKED_END"       when a robot that left the dock and docked again ends the run:
//                      "contacts" once on them, "charging" once it also reports charging (or
//                      after CHARGING_WAIT_TICKS) and no run to resume after the charge,
//                      "never" (docking is noted)   "contacts"
//                      With "charging" a robot that worked and then stays in standby or error
//                      off its dock for GAVE_UP_TICKS ends the run: "standby" or "error state"
//   "PLANNER"          what drives the robot, for the picture's title   ""
//   "CAMERA_SENSOR"    the simulated ceiling camera's sensor: 118, 160, or 0 (none answers)  118
//   "CAMERA_DEVICE"    its device, a robot path                      "/dev/video0"
//   "CAMERA_CENTER_X", "CAMERA_CENTER_Y", "CAMERA_FOCAL" (pixels), "CAMERA_K" (per square pixel),
//   "CAMERA_MOUNT_X", "CAMERA_MOUNT_Y" (mm), "CAMERA_MOUNT_THETA" (degrees), "CAMERA_LENS_HEIGHT"
//                      (mm): the camera model, defaults in camera/sim_camera_model.h
//   "CAMERA_FRAMES"    1: keep every frame's luma as frames/NNNNNN.pgm in the output folder  0
//   "SOUND"            1: render what the microphones hear for the capture devices (sim_das_sound.h)  0
//   "MICS"             1: and keep it as mics.wav in the output folder  0
// The real-time pace follows the robot clock's time scale (environment CLEANER_TIME_SCALE,
// read by the OS layer). Notes go to "/usr/data/log/DAS.log" and the event log.
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "catalog/das_service_message.h"
#include "outside/sim_log_file.h"
#include "service/aservice.h"
#include "service/sim_das_sound.h"
#include "service/sim_das_summary.h"
#include "service/sim_run_files.h"
#include "world/sim_world.h"

class CSimCameraHost;

class CSimDasTicker;
class CWorker;

class CSimDasService : public AService {
public:
    // Ticks the robot stays on the charger contacts, after having left them, to count as docked.
    static constexpr int DOCKED_TICKS = 50;
    // With DOCKED_END "charging": the longest wait on the contacts for the robot to report charging.
    static constexpr int CHARGING_WAIT_TICKS = 3000;
    // With DOCKED_END "charging": a robot that has worked and then stands off its dock in the
    // application's standby or error state this long has given up; the run ends with that state.
    static constexpr int GAVE_UP_TICKS = 1500;
    // A docked run that is over ends once the loudspeaker has been quiet for SOUND_QUIET_TICKS
    // (a prompt that the charge starts, and its done, are in the run's record), waiting for that
    // at most SOUND_END_TICKS.
    static constexpr int SOUND_QUIET_TICKS = 100;
    static constexpr int SOUND_END_TICKS = 1500;
    // The progress file is rewritten every this many ticks.
    static constexpr int PROGRESS_TICKS = 50;
    // In the run's folder at the finalize frame: the run was interrupted, its end reason says so.
    static constexpr const char* INTERRUPTED_MARKER = "interrupted";
    // The "auto" time limit: this many times the room's lower bound, and never below the minimum.
    static constexpr double AUTO_LIMIT_FACTOR = 10.0;
    static constexpr double AUTO_LIMIT_MIN_SECONDS = 600.0;

    CSimDasService();
    ~CSimDasService() override;

    int OnInitialize() override;
    int OnReset() override;
    int OnFinalize() override;
    // Notes lifecycle and subscription frames in the event log, then handles them as any service.
    int OnReceive(AServiceMessage* message) override;
    int OnMessage(AServiceMessage* message) override;

private:
    struct PendingRow_t {
        bool m_bPresent;
        uint32_t m_nTick;
        double m_dLatencyMs;
        SensorData_t m_sSensor;
        SimTraceRow_t m_sTrace;
    };

    void ReadParameters();
    void StartTicker();
    void StopTicker();
    void Tick(int64_t sequence);
    void Publish(const SimTick_t& tick);
    void FinishPendingRow();
    void WatchContacts();
    // Ends a whole run whose robot gave up away from its dock (GAVE_UP_TICKS).
    void WatchGivingUp();
    // Whether a robot that has docked has done what the run waits for.
    bool DockedRunIsOver() const;
    // True while a docked end waits for the loudspeaker to be quiet (at most SOUND_END_TICKS).
    bool AwaitSoundEnd();
    // Follows the begins and dones on "PlaybackState" among the recorded publications.
    void FollowSound(const std::string& members);
    void EndRun(const std::string& reason);
    void StartCamera();
    void StartSound(const std::string& roomPath);

    void HandleCommand(AServiceMessage* message, int id);
    void HandleScenario(AServiceMessage* message, int id);
    void WheelVelocity(AServiceMessage* message);
    void Dashboard(AServiceMessage* message);
    void SensorInit(AServiceMessage* message);
    void PublishAnswer(const DasEvent_t& event, const char* kind);

    // The start of an event-log object: simulated time, latest packet, kind (no closing brace).
    std::string EventHead(const char* kind) const;
    void LogCommand(AServiceMessage* message, const std::string& members);
    void Note(const std::string& text);

    CSimWorld m_oWorld;
    bool m_bWorldReady;
    bool m_bEnded;
    CSimRunFiles m_oFiles;
    CSimLogFile m_oLog;
    SimRunFacts_t m_sFacts;
    CDataAccessServiceMessage* m_poPublisher;
    CSimDasTicker* m_poTicker;  // owned by the worker
    std::unique_ptr<CSimCameraHost> m_poCamera;
    bool m_bSound = false;
    bool m_bMics = false;
    CSimDasSound m_oSound;
    CWorker* m_poWorker;

    std::string m_strOutput;
    int m_nLockstepWaitMs;
    int m_nLockstepServices;
    bool m_bKeepTime;
    bool m_bAutoTimeLimit;
    double m_dTimeLimit;
    std::chrono::steady_clock::time_point m_tStarted;

    // The last packet published, until a wheel command answers it or the next one goes out.
    bool m_bAwaiting;
    int64_t m_nAwaitingSequence;
    int64_t m_nPublishedUs;  // robot clock, as frames are stamped
    // The machine's clock at the same moment: in lockstep the robot clock stands still while the
    // program answers, so the latency figure is the machine's time, scaled as the clock would be.
    std::chrono::steady_clock::time_point m_tPublished;
    PendingRow_t m_sPending;

    int m_nLastContactSide;
    // When a docked robot ends the run: "contacts" (once docked), "charging" (once it also reports
    // charging, or after CHARGING_WAIT_TICKS) or "never" (a run that waits for its user).
    std::string m_strDockedEnd;
    bool m_bLeftContacts;
    int m_nContactTicks;
    bool m_bChargeShown;  // the display showed a charge during this stay on the contacts
    bool m_bWorked;       // the display has shown the robot working or homing
    int m_nGaveUpTicks;   // ticks off the dock in standby or error since it worked
    // The last display packet shows a charge that will resume an interrupted run (its mode in
    // the high nibble while charging): docking then is not the run's end.
    bool m_bResumeAfterCharge;
    // The last publication on "PlaybackState" recorded was a begin, the tick of that last
    // publication (none yet: quiet from the start), and the ticks a docked end has waited.
    bool m_bSoundPlaying;
    int64_t m_nSoundTick;
    int m_nSoundEndTicks;
};

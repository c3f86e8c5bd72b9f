#pragma once
// The scenario driver "/Tester": what a person and the test bench do to the simulated robot. It
// records every publication of the robot program it subscribed to in the run's event log
// (through "/DAS", which owns the log). While no application takes the start key, it either
// sends "/Navi" the cleaning command the application sends for it (the start of the planner
// "PLANNER" names),
// or, while no planner drives the robot either, runs a scripted bounce drive
// (sim_tester_drive.h) on the "Sensor" packets: wheel velocities straight to "/DAS", or the same
// velocities as MoveByVelocity commands to "/Motion" when that service runs (the forward run may
// be stopped at obstacles, which the drive takes as a bump; backing off and turning ignore them).
//
// Parameters (its parameter files; "general.xml" overrides them):
//   "DRIVE"          "das": wheel velocities to "/DAS" (no motion service runs)   "das"
//                    "motion": MoveByVelocity to "/Motion"; "planner": the cleaning command to
//                    "/Navi" on the first packet; "none": records only
//                    "joystick": the joystick drive through JOYSTICK_WAY_POINTS, then the
//                    cleaning command to "/Navi"
//   "PLANNER"        the planner the cleaning command starts: "zigzag", "sector" or "macro"
//                    (area cleaning)                                               "zigzag"
//   "JOYSTICK_WAY_POINTS"  way points of the joystick drive, "x,y x,y ..." (odometry, mm)  ""
//   "SEED"           seed of the drive's turns                                   1
//   "RECORD_TOPICS"  topics recorded, comma-separated; those the port map lacks are skipped
//                    ("Sensor" and "DasEvent" never: the trace and "/DAS" itself keep them)
//                    default "MotionState,WheeldropMotionFail,Event,UserInput,PlanState,BackupData,
//                    PlaybackState,SoundAck,Keyword"; voice codes and keyword detections get
//                    their code, angle and keyword index as members of their own (sim_tester_voice.h)
//   "DOOR_STEPS"     doors shut or opened at times of the run, "40:shut:1 300:open:1"
//                    (simulated seconds, the room's door from 1; sim_tester_doors.h)    ""
//   "CAMERA_EVERY_MM" grabs a ceiling frame from "/Camera" every this many mm travelled and
//                    returns its mean intensity, as "/SLAM" will (sim_tester_camera.h); 0: off  0
// Notes go to "/usr/data/log/Tester.log" and the event log; a plan complete on "PlanState" is
// noted as "plan complete" and, when this driver started the cleaning, ends the run ("/DAS"
// writes its files with the end reason "plan complete").
#include <memory>
#include <set>
#include <string>

#include "catalog/das_service_message.h"
#include "catalog/motion_service_message.h"
#include "catalog/navigation_service_message.h"
#include "outside/sim_log_file.h"
#include "service/aservice.h"
#include "service/sim_das_request.h"
#include "service/sim_tester_camera.h"
#include "service/sim_tester_doors.h"
#include "service/sim_tester_drive.h"
#include "service/sim_tester_joystick.h"

class CSimTesterService : public AService {
public:
    // Bytes of a recorded publication's payload written to the event log.
    static constexpr int RECORDED_PAYLOAD_BYTES = 64;

    CSimTesterService() = default;
    ~CSimTesterService() override = default;

    int OnInitialize() override;
    int OnMessage(AServiceMessage* message) override;

private:
    enum eDrive_t { eDRIVE_NONE, eDRIVE_DAS, eDRIVE_MOTION, eDRIVE_PLANNER, eDRIVE_JOYSTICK };

    void Subscribe(const std::string& topic);
    void Drive(const SensorData_t& sensor);
    void StartCleaning();
    void DriveJoystick(const SensorData_t& sensor);
    void StepDoors();
    void Record(AServiceMessage* message, const char* topic);
    void Note(const std::string& text);

    CSimLogFile m_oLog;
    eDrive_t m_eDrive = eDRIVE_NONE;
    std::unique_ptr<CSimTesterDrive> m_poDrive;
    CSimTesterJoystick m_oJoystick;
    CSimTesterDoors m_oDoors;
    std::unique_ptr<CSimDasRequest> m_poDas;
    std::unique_ptr<CDataAccessServiceMessage> m_poWheels;
    std::unique_ptr<CMotionServiceMessage> m_poMotion;
    std::unique_ptr<CNavigationServiceMessage> m_poNavigation;
    std::unique_ptr<CSimTesterCamera> m_poCamera;
    bool m_bCleaningStarted = false;
    SimDriveCommand_t m_sLastMotion = {0, 0, false};
    bool m_bMotionSent = false;
    std::set<std::string> m_setSubscribed;
    int m_nSensorTopic = 0;
    int m_nDasEventTopic = 0;
    int m_nMotionStateTopic = 0;
    int m_nGrabTopic = 0;
};

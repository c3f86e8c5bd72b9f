#pragma once
// Test bench of the motion service: the service runs on the test's thread and is fed through
// real mailboxes of a port map built from XML. "/DAS" is played by the bench (it records the
// subscriptions, publishes sensor packets and events, collects wheel commands and state
// requests) and "/Navi" is the commanding service that also receives "MotionState".
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

#include "Motion/motion_table.h"
#include "catalog/das_records.h"
#include "catalog/motion_service_message.h"

class CMotionService;
class CParameterList;

namespace motion_test {

struct WheelCommand_t {
    int nV;
    int nW;
};

// A publication of "/Motion" as "/Navi" received it.
struct MotionReport_t {
    int nId;      // 0x208 state, 0x209 docking station, 0x20A failure, 0x20B reverse
    int nFirst;   // motion number, docking state or failure code
    int nSecond;  // motion state or reverse flag
};

// Event bits of the answer to the state request: on the floor, both wheels free.
constexpr uint32_t STATE_ALL_CLEAR = 0x4000000 | 0x100000 | 0x200000;

// A packet with nothing in range, the floor everywhere, at the pose.
SensorData_t ClearPacket(int x = 0, int y = 0, int theta = 0);

// Messages as a motion receives them, for driving a motion object directly.
std::unique_ptr<AServiceMessage> MakeCommand(int number, const std::vector<int32_t>& payloadWords);
std::unique_ptr<AServiceMessage> MakeSensor(const SensorData_t& packet);
std::unique_ptr<AServiceMessage> MakeEvent(uint32_t code, uint32_t bits);

class CMotionServiceBench {
public:
    // Parameter keys and values of "/Motion": CMotionServiceBench bench({{"MAX_TACC_VALUE", "450"}}).
    using Parameters = std::initializer_list<std::pair<const char*, const char*>>;
    explicit CMotionServiceBench(Parameters parameters = {});
    ~CMotionServiceBench();
    CMotionServiceBench(const CMotionServiceBench&) = delete;
    CMotionServiceBench& operator=(const CMotionServiceBench&) = delete;

    CMotionService& Service() { return *m_poService; }
    // What the service's Start gave: -1 when it could not initialise.
    int StartResult() const { return m_nStartResult; }
    // The commanding side: every request goes to "/Motion"; Pump() makes the service take it.
    CMotionServiceMessage& Navi() { return *m_poNavi; }

    // Handles every frame waiting in the service's mailbox, as its thread would.
    void Pump();
    // One sensor packet through "Sensor"; returns the wheel commands that reached "/DAS".
    std::vector<WheelCommand_t> Step(const SensorData_t& packet);
    // One packet that must give exactly one wheel command.
    WheelCommand_t Drive(const SensorData_t& packet);
    // An event through "DasEvent", handled with what the service sent itself.
    void Event(uint32_t code, uint32_t bits);
    void AnswerState(uint32_t bits = STATE_ALL_CLEAR) { Event(0xFF30F3FF, bits); }

    // Motion numbers of the commands the service sent itself, since the last call.
    std::vector<int> TakeSelfCommands();
    // Publications that reached "/Navi", since the last call.
    std::vector<MotionReport_t> TakeReports();
    // Motion states published (0x208) since the last call, as (motion, state) pairs.
    std::vector<std::pair<int, int>> TakeMotionStates();
    int GetStateRequests() const { return m_nStateRequests; }

private:
    // Plays "/DAS": takes subscriptions, counts state requests, collects wheel commands.
    void ServeDas();

    std::unique_ptr<CParameterList> m_poParameters;
    std::unique_ptr<CMotionService> m_poService;
    int m_nStartResult = 0;
    std::unique_ptr<CMotionServiceMessage> m_poNavi;
    std::vector<WheelCommand_t> m_vecWheel;
    std::vector<int> m_vecSelfCommands;
    int m_nStateRequests = 0;
};

// A motion whose answers a test sets: what it writes and returns on a sensor step, whether it
// is an emergency motion and its disabled-emergency mask; it records what the service calls.
struct FakeMotionScript_t {
    int nState = 0;
    int nV = 0;
    int nW = 0;
    int nEmergency = 0;
    int nMask = 0;
    int nAvoidanceMode = 0;
    bool bReverse = false;
    int nCliffAnswer = -1;  // of SetCliffMapState
    // Recorded.
    int nLastCliffCapacity = -1;
    int nCommands = 0;
    int nSteps = 0;
    int nResets = 0;
    int nLastResetArgument = -1;
    int nLastSafeMode = -1;
};

class CFakeMotion : public AMotion {
public:
    explicit CFakeMotion(int number) : AMotion(number) {}
    static FakeMotionScript_t& Script(int number);

    int OnMessageHandler(AServiceMessage* message, const RobotStateData_t* robotState, int* v,
                         int* w) override;
    int GetAvoidanceMode() override { return Script(GetID()).nAvoidanceMode; }
    const char* GetName() override { return "Fake"; }
    int Initialize() override { return 0; }
    int IsEmergencyMotion() override { return Script(GetID()).nEmergency; }
    int GetDisabledEmergencyMotion() override { return Script(GetID()).nMask; }
    int SetSafeMode(int level) override;
    int ResetMotion(int number) override;
    bool GetReverseState() override { return Script(GetID()).bReverse; }
    int SetCliffMapState(int* xs, int* ys, int capacity, int count) override;
};

// While it lives, the motion table builds a CFakeMotion for the number (with a fresh script).
class CFakeMotionOverride {
public:
    explicit CFakeMotionOverride(int number);
    ~CFakeMotionOverride();
    CFakeMotionOverride(const CFakeMotionOverride&) = delete;
    CFakeMotionOverride& operator=(const CFakeMotionOverride&) = delete;

private:
    int m_nNumber;
    MotionFactory_t m_pfnSaved;
};

}  // namespace motion_test

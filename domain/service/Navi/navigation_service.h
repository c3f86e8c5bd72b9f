#pragma once
// The navigation service "/Navi": owns the navigation grid map and the parts that work on it
// (behaviour manager, map builder, homing pointer) and passes cleaning commands and behaviour
// transfers on to the planning service with a copy of the map.
#include "service/aservice.h"

class CBehavior;
class CBlackBoxServiceMessage;
class CDataAccessServiceMessage;
class CGridMap;
class CHomingPointer;
class CMapBuilder;
class CMotionServiceMessage;
class CNavigationServiceMessage;
class CSLAMServiceMessage;
struct NavigationServiceUserData_t;

class CNavigationService : public AService {
public:
    CNavigationService() = default;
    ~CNavigationService() override;

    static IService* CreateForName();

    int OnInitialize() override;
    int OnStart() override;
    int OnStop() override;
    int OnReset() override;
    int OnFinalize() override;
    int OnMessage(AServiceMessage* message) override;

    // What the tests look at.
    CGridMap* GetGridMap() { return m_poGridMap; }
    CBehavior* GetBehaviorManager() { return m_poBehavior; }
    CHomingPointer* GetHomingPointer() { return m_poHomingPointer; }
    CMapBuilder* GetMapBuilder() { return m_poMapBuilder; }

    // Sensor packets after a cleaning command before it is published: the planner then gets
    // the marks of the robot's first moves with it.
    static constexpr int COMMAND_TRANSFER_DELAY = 5;

private:
    int LogToBlackBox(AServiceMessage* message);
    int CheckMessageRequestTransfer(AServiceMessage* message);
    int CheckMappingEnableCondition(AServiceMessage* message);
    void PublishCommandTransfer();
    void PublishBehaviorTransfer(AServiceMessage* message);
    // The behaviour transfer held back while nobody has subscribed to it yet.
    void PublishHeldBehaviorTransfer();
    bool HasBehaviorTransferSubscriber();
    void RunMapTest(int test);

    CDataAccessServiceMessage* m_poDASMessage = nullptr;
    CMotionServiceMessage* m_poMotionMessage = nullptr;
    CNavigationServiceMessage* m_poNaviMessage = nullptr;
    CSLAMServiceMessage* m_poSLAMMessage = nullptr;
    CBlackBoxServiceMessage* m_poBlackBoxMessage = nullptr;
    CGridMap* m_poGridMap = nullptr;
    CBehavior* m_poBehavior = nullptr;
    CMapBuilder* m_poMapBuilder = nullptr;
    CHomingPointer* m_poHomingPointer = nullptr;
    int m_nPacketsSinceRequest = 0;
    bool m_bTransferPending = false;
    // A behaviour requested while the planner had not subscribed yet (the services are still
    // starting): published once it has, instead of being lost.
    bool m_bBehaviorTransferHeld = false;
    int m_nHeldBehavior = 0;
    bool m_bLeftWheelDropped = false;
    bool m_bRightWheelDropped = false;
    bool m_bRobotLifted = false;
    int m_nMappingState = 1;
    int m_nPendingCommand = 0;
    int m_nPendingType = 0;
    // A behaviour transfer goes out as a whole record even when its request was shorter.
    NavigationServiceUserData_t* m_pstTransferData = nullptr;
};

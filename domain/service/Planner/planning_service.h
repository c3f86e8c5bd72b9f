#pragma once
// The planning service "/Planner": takes the cleaning and homing commands that "/Navi" passes on
// with a copy of its map, makes the planner of the command's number active and hands it every
// further message; behaviour transfers go straight to "/Navi" as behaviour requests, and a
// visual-compass map rotation is carried out for the zigzag and sector-based planners.
#include "service/aservice.h"

class CNavigationServiceMessage;
class CPlannerTable;
class CPlanningServiceMessage;
class CSLAMServiceMessage;
class IPlanner;

class CPlanningService : public AService {
public:
    CPlanningService() = default;
    ~CPlanningService() override;

    static IService* CreateForName();

    int OnInitialize() override;
    int OnStart() override;
    int OnStop() override;
    int OnReset() override;
    int OnFinalize() override;
    int OnMessage(AServiceMessage* message) override;

    // What the tests look at.
    IPlanner* GetActivePlanner() { return m_poActivePlanner; }
    CPlannerTable* GetPlannerTable() { return m_poPlannerTable; }

private:
    // 1: the command goes on to the planner it made active; 0: it goes no further.
    int HandleCommandTransfer(AServiceMessage* message);
    void HandleBehaviorTransfer(AServiceMessage* message);
    // 1: the zigzag or sector-based planner is to see the message too; 0: it is dropped.
    int HandleMapRotationReady(AServiceMessage* message);
    int RequestSLAMMapRotation();
    void Activate(int number);

    CNavigationServiceMessage* m_poNaviMessage = nullptr;
    CPlanningServiceMessage* m_poPlanMessage = nullptr;
    CSLAMServiceMessage* m_poSLAMMessage = nullptr;
    CPlannerTable* m_poPlannerTable = nullptr;
    IPlanner* m_poActivePlanner = nullptr;
};

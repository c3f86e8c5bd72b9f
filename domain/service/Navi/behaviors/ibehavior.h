#pragma once
// What every behaviour of the navigation service "/Navi" offers: the interface through which the
// behaviour manager hands it every message of the service. Numbers and statuses are shared with
// the planner through the catalogue.
#include "catalog/behavior_numbers.h"
#include "catalog/navigation_service_data.h"
#include "library/geometry_types.h"

class AServiceMessage;

class IBehavior {
public:
    virtual ~IBehavior() {}
    // One message of the service; the status after it.
    virtual int OnMessageHandler(AServiceMessage* message) = 0;
    virtual short GetID() = 0;
    virtual const char* GetName() = 0;
    // Once after construction; 0 on success.
    virtual int Initialize() = 0;
    // Once before deletion.
    virtual int Finalize() = 0;
    // The robot pose of the last sensor packet (x, y mm, theta hundredths of a degree).
    virtual XYThetaInt32_t* GetRobotPose() = 0;
    // The result record published with the behaviour's status.
    virtual BehaviorData_t* GetData() = 0;
    virtual int SetMopAttachment(bool attached) = 0;
};

#pragma once
// What every planner of the planning service "/Planner" offers: the planner numbers, the result
// that ends a plan and the interface through which the service hands a planner every message
// while it is the active one.

class AServiceMessage;

// Planner numbers: the command of "CommandTransfer" and the index into the planner table.
enum ePlannerId_t {
    ePLANNER_STOP = 0,
    ePLANNER_ZZ = 1,
    ePLANNER_SB = 2,
    ePLANNER_HOMING = 3,
    ePLANNER_MACRO = 4,
    ePLANNER_COUNT = 5,
};

// Results of OnMessageHandler.
enum ePlannerResult_t {
    ePLANNER_RESULT_CONTINUE = 0,   // the planner stays active (any value but 1)
    ePLANNER_RESULT_PLAN_OVER = 1,  // the service makes the stop planner active
};

class IPlanner {
public:
    virtual ~IPlanner() {}
    // One message of the service while this planner is active; ePLANNER_RESULT_PLAN_OVER ends it.
    virtual int OnMessageHandler(AServiceMessage* message) = 0;
    // The planner number given at construction.
    virtual short GetID() = 0;
    virtual const char* GetName() = 0;
    // Once after construction: creates the working data; 0.
    virtual int Initialize() = 0;
    // Once before deletion: frees the working data and the planner's singletons; 0.
    virtual int Finalize() = 0;
};

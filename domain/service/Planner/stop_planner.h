#pragma once
// STOP (planner 0): the planner that is active whenever no plan runs. It takes every message
// and does nothing.
#include "Planner/aplanner.h"

class CStopPlanner : public APlanner {
public:
    explicit CStopPlanner(short number = ePLANNER_STOP) : APlanner(number) {}

    int OnMessageHandler(AServiceMessage*) override { return ePLANNER_RESULT_CONTINUE; }
    const char* GetName() override { return m_pcNamePlanner; }
    int Initialize() override { return 0; }
    int Finalize() override { return 0; }

    static const char* const m_pcNamePlanner;
};

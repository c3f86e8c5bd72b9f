#pragma once
// The number that every planner keeps from its construction; the rest is the planner's own.
#include "Planner/iplanner.h"

class APlanner : public IPlanner {
public:
    explicit APlanner(short number) : m_nPlannerNumber(number) {}
    short GetID() override { return m_nPlannerNumber; }

private:
    short m_nPlannerNumber;
};

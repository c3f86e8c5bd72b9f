#pragma once
// Safe level of the motion service: the level the navigation asks for (0x20C), raised on carpet
// and while the docking station is in sight, and the forward-speed cap of the raw request.

class CSafeMode {
public:
    // Effective, requested and last requested level and the docking flag back to 0.
    void Reset();
    // The least effective level while on carpet; a value above 3 or below 0 becomes 1.
    void SetCarpetLevel(int level);
    void SetCleaningMode(int mode) { m_nCleaningMode = mode; }
    void SetLastRequested(int value) { m_nLastRequested = value; }

    // Applies a request (4: docking station in sight) and returns the effective level.
    int Update(int request, bool carpet);
    // The forward velocity cap of the last raw request in mm/s; -1 when nothing is capped.
    int ForwardCap() const;

    int GetEffective() const { return m_nSafeMode; }
    int GetRequested() const { return m_nRequested; }
    int GetDockingFlag() const { return m_nDockingFlag; }
    int GetCleaningMode() const { return m_nCleaningMode; }

private:
    int m_nSafeMode = 0;
    int m_nRequested = 0;
    int m_nCarpetLevel = 1;
    int m_nDockingFlag = 0;
    int m_nLastRequested = 0;
    int m_nCleaningMode = 0;
};

#pragma once
// A stand-in for the visual SLAM service "/SLAM" in the application's runs, until that service
// exists: a service on a thread of the test process, in the run's port map under "/SLAM", that
// speaks the catalogue's SLAM messages. The framework records the subscriptions to its topics
// and answers the lifecycle frames of the robot's initialisation as for every service; the
// stand-in announces that a kidnap recovery can be made when the test says so (0x80A) and
// answers each kidnap recovery request (0x801) with a success (0x80B), unless it was built to
// fail them (then only the recovery turn of "/Navi" ends the recovery).
#include <atomic>

class CServiceActivity;

class CSlamStandIn {
public:
    explicit CSlamStandIn(bool recoverySucceeds = true);
    ~CSlamStandIn();
    CSlamStandIn(const CSlamStandIn&) = delete;
    CSlamStandIn& operator=(const CSlamStandIn&) = delete;

    // Runs the stand-in; the test process has joined the run's port map. False when it could not.
    bool Start();
    // Publishes that a kidnap recovery can be made (through the stand-in's own thread).
    bool AnnounceRecoveryReady();
    // Kidnap recovery requests received so far.
    int KidnapRequests() const { return m_nKidnapRequests.load(); }
    // Ends the stand-in after what was sent to it before; also done by the destructor.
    void Stop();

private:
    class CService;

    bool m_bRecoverySucceeds;
    std::atomic<int> m_nKidnapRequests{0};
    CServiceActivity* m_poActivity = nullptr;
};

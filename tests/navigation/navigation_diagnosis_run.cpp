// Self-diagnosis from the dock: "/Navi" gets the diagnosis behaviour in its three requests
// (mode 0 back move, mode 1 turn, mode 2 the rest and the result) as the application sends them,
// and each request ends with completion. A whole robot gets one "DiagnosisResult", at the end of
// mode 2, without a floor-sensor bit. With a floor sensor broken in the simulated robot
// (DIAGNOSIS_FAULT: "left", "centre" or "right") the run aborts during the back move and each
// request publishes one result, each with that sensor's bit.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "navigation_run.h"

namespace {

constexpr int kBehaviorDiagnosis = 8;
constexpr int kStatusComplete = 3;
constexpr int kPacketLimit = 2 * 60 * 50;
constexpr uint32_t kCliffBits[3] = {0x200, 0x400, 0x800};

std::string ReadFile(const std::string& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(NavigationDiagnosisRun, ThreeModesEndAndResultsCarryTheBrokenSensorsBit) {
    const char* value = std::getenv("DIAGNOSIS_FAULT");
    const std::string fault = value ? value : "none";
    const char* const names[3] = {"left", "centre", "right"};
    int broken = -1;
    for (int i = 0; i < 3; ++i)
        broken = fault == names[i] ? i : broken;
    ASSERT_TRUE(fault == "none" || broken >= 0) << fault;
    const std::string room =
        NAVIGATIONRUN_WriteRoom("diagnosis.room", ReadFile(NAVIGATION_ROOMS_DIR "/diagnosis_dock.room") +
                                                      "robot cliff_fault=" + fault + "\n");

    int statuses[3] = {-1, -1, -1};
    std::vector<uint32_t> results;
    const MotionRunSetup_t setup{"diagnosis", room, "none", 0.0, true, true};
    const MotionRunResult_t run = MOTIONRUN_Script(setup, [&](CMotionRun& r, std::string* error) {
        AServiceMessage toNavigation("/Probe", "/Navi", 0);
        if (toNavigation.Subscribe("/Probe", "DiagnosisResult", 0, 0, 0) < 0) {
            *error = "the probe could not subscribe to \"DiagnosisResult\"";
            return false;
        }
        for (int mode = 0; mode < 3; ++mode) {
            size_t from = r.NavigationFrameCount();
            if (r.Navigation().Diagnosis(mode) < 0) {
                *error = "the diagnosis request did not go out";
                return false;
            }
            for (int read = 0; statuses[mode] < 0; ++read) {
                const size_t count = r.NavigationFrameCount();
                for (size_t i = from; i < count; ++i) {
                    test_support::ReceivedFrame_t* frame =
                        r.AwaitNavigation(eNAVIGATIONSERVICE_PUBLISH_RESPONSEBEHAVIOR, 0, i);
                    if (frame == nullptr)
                        break;
                    AServiceMessage received = frame->Wrap();
                    CNavigationServiceMessage message(&received);
                    const NavigationResponseBehaviorData_t* response = message.GetPublishDataResponse();
                    if (response != nullptr && response->nBehavior == kBehaviorDiagnosis &&
                        response->nStatus >= 3)
                        statuses[mode] = response->nStatus;
                }
                from = count;
                if (statuses[mode] < 0 && (read == kPacketLimit || !r.Packets(1))) {
                    *error = "diagnosis mode " + std::to_string(mode) + " did not end";
                    return false;
                }
            }
        }
        // A little longer, for a late or second result.
        if (!r.Packets(100))
            return false;
        const test_support::ReceivedFrame_t* last = nullptr;
        for (size_t i = 0; i < r.NavigationFrameCount(); ++i) {
            test_support::ReceivedFrame_t* frame =
                r.AwaitNavigation(eNAVIGATIONSERVICE_PUBLISH_DIAGNOSISRESULT, 0, i);
            if (frame == nullptr)
                break;
            if (frame == last || frame->vecPayload.size() < sizeof(uint32_t))
                continue;
            last = frame;
            uint32_t result = 0;
            std::memcpy(&result, frame->vecPayload.data(), sizeof(result));
            results.push_back(result);
        }
        return true;
    });
    ASSERT_TRUE(run.bOk) << run.strError;
    for (int mode = 0; mode < 3; ++mode)
        EXPECT_EQ(statuses[mode], kStatusComplete) << "mode " << mode;
    ASSERT_EQ(results.size(), broken < 0 ? 1u : 3u);
    for (uint32_t result : results) {
        std::printf("diagnosis with fault \"%s\": result 0x%08x\n", fault.c_str(), result);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ((result & kCliffBits[i]) != 0, i == broken) << "floor sensor " << names[i];
    }
    EXPECT_EQ(run.oRecord.Summary("penetrations"), 0.0);
}

}  // namespace

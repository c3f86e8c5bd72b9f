/*
 * Runs one behaviour as a script inside MOTIONRUN_Script: the caller's command goes out first,
 * then the script alternates between scanning the navigation frames received so far and reading
 * one more packet. The first report of the wanted behaviour with an ending status stops it and is
 * copied into the result. A separate helper writes room files under the same CLEANER_ROOT folder.
 */
#include "navigation_run.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

constexpr int kStatusEnded = 3;

}  // namespace

NavigationRun_t NAVIGATIONRUN_Behavior(const std::string& caseName, const std::string& room, int behavior,
                                       int packetLimit,
                                       const std::function<int(CNavigationServiceMessage&)>& command) {
    NavigationRun_t out;
    const MotionRunSetup_t setup{caseName, room, "none", 0.0, true, true};
    // The run's root is the case's folder in the sandbox's root.
    const char* root = std::getenv("CLEANER_ROOT");
    out.strEventsFile =
        std::string(root ? root : "") + "/" + caseName + CMotionRun::OUTPUT_FOLDER + "/events.jsonl";
    out.stRun = MOTIONRUN_Script(setup, [&](CMotionRun& run, std::string* error) {
        if (command(run.Navigation()) < 0) {
            *error = "the behaviour command did not go out";
            return false;
        }
        size_t from = 0;
        // A limit of N gives N + 1 scans around N packets: scan 0 catches a report that came
        // before any packet was read here, and the last one sees what packet N brought.
        for (int read = 0; read <= packetLimit; ++read) {
            // The reports that came with the last packet, each once.
            const size_t count = run.NavigationFrameCount();
            const test_support::ReceivedFrame_t* last = nullptr;
            for (size_t i = from; i < count; ++i) {
                test_support::ReceivedFrame_t* frame =
                    run.AwaitNavigation(eNAVIGATIONSERVICE_PUBLISH_RESPONSEBEHAVIOR, 0, i);
                if (frame == nullptr)
                    break;
                // The search begins at index i, so with a single report at index 2 the starts 0, 1
                // and 2 all give the same frame.
                if (frame == last)
                    continue;
                last = frame;
                AServiceMessage received = frame->Wrap();
                CNavigationServiceMessage message(&received);
                const NavigationResponseBehaviorData_t* response = message.GetPublishDataResponse();
                if (response != nullptr && response->nBehavior == behavior &&
                    response->nStatus >= kStatusEnded) {
                    out.stResponse = *response;
                    out.nEndPacket = read;
                    return true;
                }
            }
            from = count;
            if (read < packetLimit && !run.Packets(1)) {
                *error = "the run stalled";
                // Callers check stRun.bOk before strMissing, which stays empty on this path too.
                return false;
            }
        }
        // The run is finished all the same, so that its record shows what the robot did.
        out.strMissing = "no ending \"ResponseBehavior\" within " + std::to_string(packetLimit) + " packets";
        return true;
    });
    return out;
}

std::string NAVIGATIONRUN_WriteRoom(const std::string& name, const std::string& text) {
    // The sandbox's root goes with the test.
    const char* folder = std::getenv("CLEANER_ROOT");
    const std::filesystem::path path = std::filesystem::path(folder ? folder : "/tmp") / name;
    // The temporary stream is closed at the end of this statement, before the caller gets the
    // path.
    std::ofstream(path) << text;
    return path.string();
}

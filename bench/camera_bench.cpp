// The ceiling camera's figures: the render time of one frame, and frames per second from a grab
// request (0x903) to the published frame (0x909) through "/Camera", its driver, the socket and
// the simulated camera of "/DAS" (in a service process of their own, as on a run).
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <vector>

#include "camera/ceiling_renderer.h"
#include "catalog/camera_service_message.h"
#include "config/parameter_list.h"
#include "config/port_map.h"
#include "message/service_message.h"
#include "osal/host.h"
#include "support/port_map_fixture.h"
#include "support/received_frame.h"
#include "support/service_process.h"
#include "world/room_reader.h"

namespace {

const char* const kRoom = CLEANER_SOURCE_DIR "/sim/rooms/r3_dock.room";

// "/Probe" is the bench's own mailbox: the child starts no service under that name, and the loop
// below receives there. The topic's id, 33, is looked up by name later, so it is written only
// here.
const char* const kPortMap = R"(<QVRP>
  <nodeTable><node name="/S" id="1"/></nodeTable>
  <serviceTable>
    <service name="/DAS" class="CSimDasService" node="/S" id="30" mail_size="2048" mailbox_size="65536"/>
    <service name="/Camera" class="CCameraService" id="22" mail_size="4096" mailbox_size="65536"/>
    <service name="/Probe" class="CTestProbe" id="40" mail_size="160000" mailbox_size="2000000"/>
  </serviceTable>
  <topicTable>
    <topic name="Sensor" id="2" publisher="/DAS"/>
    <topic name="DasEvent" id="3"/>
    <topic name="ExtSensor" id="4"/>
    <topic name="CameraGrabImage" id="33" publisher="/Camera"/>
  </topicTable>
</QVRP>)";

// Times Render alone: the room, the scene and the pixel buffer are made once, ahead of the loop.
void RenderFrame(benchmark::State& state) {
    CRoom room;
    std::string error;
    if (CRoomReader::ReadFile(kRoom, &room, &error) != 0) {
        state.SkipWithError(error.c_str());
        return;
    }
    CCeilingScene scene(room, 1);
    CCeilingRenderer renderer(scene, SimCameraModel_t());
    std::vector<uint8_t> luma(SIMCAM_PIXELS);
    double theta = 0.0;
    for (auto _ : state) {
        renderer.Render({2500, 2500, theta}, 0.37f, 1, luma.data());
        // Turns the view between iterations, so the figure does not rest on one heading.
        theta += 7.0;
        benchmark::DoNotOptimize(luma.data());
    }
    state.counters["frames/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(RenderFrame)->Unit(benchmark::kMillisecond);

// The library may call this several times with growing iteration counts until the minimum time is
// met, so each call starts its own service process and ends it again.
void GrabThroughService(benchmark::State& state) {
    test_support::BuildPortMap(kPortMap, "/S");
    char path[PATH_MAX];
    std::ifstream in(kRoom);
    // The temporary stream closes at the end of this statement, so the copy is written out before
    // the child exists to read it.
    std::ofstream(HOST_ResolvePath("/room.room", path, sizeof(path))) << in.rdbuf();
    // Output still buffered at the fork would be duplicated in the child and could be printed
    // twice.
    fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        // Set after the fork, so only the child's copy of the port map carries these parameters;
        // they must be in place before the services start.
        CPortMap::GetInstance()->GetServiceParameterList("/DAS")->AddParameter("ROOM", "/room.room");
        CPortMap::GetInstance()->GetServiceParameterList("/DAS")->AddParameter("TIME_LIMIT", "0");
        CPortMap::GetInstance()->GetServiceParameterList("/Camera")->AddParameter("CameraDeviceName",
                                                                                  "/dev/video0");
        test_support::RunServicesAndExit({"/DAS", "/Camera"});
    }
    // Subscribed ahead of the first request, so that the first frame already has a receiver.
    AServiceMessage("/Probe", "/Camera", 0).Subscribe("/Probe", "CameraGrabImage", 0, 0, 0);
    CCameraServiceMessage camera("/Probe", "/Camera");
    const int topic = CPortMap::GetInstance()->GetTopicId("CameraGrabImage");
    for (auto _ : state) {
        camera.SendRequestGrab();
        // One request is outstanding at a time. Messages other than a publish on the camera topic
        // are read and dropped; type 0 means the wait brought nothing.
        for (;;) {
            const test_support::ReceivedFrame_t frame = test_support::ReceiveMessage("/Probe", 10000);
            if (frame.nType == 0) {
                state.SkipWithError("no frame came");
                break;
            }
            if (frame.nType == eMSGTYPE_FRAME_PUBLISH && frame.nFrameParam == topic) {
                break;
            }
        }
    }
    state.counters["frames/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    AServiceMessage("/Probe", "/Camera", 0).Finalize(0);
    AServiceMessage("/Probe", "/DAS", 0).Finalize(0);
    test_support::AwaitExit(pid);
}
// The work happens largely in the child process, whose CPU time this process's clock does not
// count, so both the timing and the frames/s rate use wall time.
BENCHMARK(GrabThroughService)->Unit(benchmark::kMillisecond)->MinTime(3.0)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();

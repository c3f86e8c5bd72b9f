/*
 * Plays the camera device on a local stream socket, with one thread that polls the listener, a
 * wake pipe and the open connections. Start binds the socket and launches that thread in Serve,
 * which accepts connections and hands each readable one to Answer. Answer reads one fixed-size
 * request, consults or changes the sensor model and sends the outcome through Reply. Its false
 * return makes Serve close the connection. Stop joins the thread before it closes the descriptors,
 * and also cleans up after a Start that failed halfway.
 */
#include "camera/sim_camera_server.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <algorithm>
#include <cstring>
#include <vector>

#include "camera/sim_camera_model.h"
#include "driver/camera_wire.h"

namespace {

// Sends the reply head, then the payload if length is not 0. Failed operations carry -1 as result
// and an errno value beside it. False means a send failed; Answer passes it on so that Serve drops
// the connection.
bool Reply(int client, uint32_t sequence, int32_t result, int32_t error, const void* payload = nullptr,
           uint32_t length = 0) {
    const CameraWireReply_t reply = {sequence, result, error, length};
    return CAMWIRE_SendAll(client, &reply, sizeof(reply)) &&
           (length == 0 || CAMWIRE_SendAll(client, payload, length));
}

}  // namespace

// -1 marks a descriptor that is not open; Stop relies on it when Start was never called.
CSimCameraServer::CSimCameraServer(CSimCameraSensor* sensor, FrameMaker maker)
    : m_poSensor(sensor), m_oMaker(std::move(maker)), m_nListener(-1), m_anWake{-1, -1}, m_bStop(false) {}

// A std::thread destroyed while still joinable ends the program, so it has to be joined first.
CSimCameraServer::~CSimCameraServer() {
    Stop();
}

int CSimCameraServer::Start(const std::string& path, std::string* error) {
    sockaddr_un address;
    memset(&address, 0, sizeof(address));
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof(address.sun_path)) {
        *error = "camera socket path too long: " + path;
        return -1;
    }
    strcpy(address.sun_path, path.c_str());
    // bind fails with EADDRINUSE on a path that exists, such as the socket file left by a killed
    // run.
    unlink(path.c_str());
    m_nListener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_nListener < 0 || bind(m_nListener, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
        listen(m_nListener, 4) != 0 || pipe2(m_anWake, O_CLOEXEC) != 0) {
        *error = "camera socket " + path + ": " + strerror(errno);
        // The reason is taken from errno before this call, because the calls in Stop can change
        // errno.
        Stop();
        return -1;
    }
    m_strPath = path;
    // Cleared before the thread starts: an earlier Stop left it true, and Serve would return at
    // once.
    m_bStop = false;
    m_oThread = std::thread([this] { Serve(); });
    return 0;
}

void CSimCameraServer::Stop() {
    m_bStop = true;
    if (m_anWake[1] >= 0 && write(m_anWake[1], "x", 1) < 0) {
        // The thread also ends at its next poll timeout.
    }
    if (m_oThread.joinable()) {
        m_oThread.join();
    }
    // Only after the join, since Serve polls these descriptors and the listener until it returns.
    for (int& file : m_anWake) {
        if (file >= 0) {
            close(file);
            file = -1;
        }
    }
    if (m_nListener >= 0) {
        close(m_nListener);
        m_nListener = -1;
    }
    if (!m_strPath.empty()) {
        unlink(m_strPath.c_str());
        m_strPath.clear();
    }
}

void CSimCameraServer::Serve() {
    std::vector<int> clients;
    while (!m_bStop) {
        // Rebuilt each round: entry 0 is the listener, 1 the wake pipe, and clients start at 2. A
        // client accepted below is not in this list and waits for the next round. The wake byte is
        // not read, since the loop condition sees m_bStop.
        std::vector<pollfd> polled = {{m_nListener, POLLIN, 0}, {m_anWake[0], POLLIN, 0}};
        for (int client : clients) {
            polled.push_back({client, POLLIN, 0});
        }
        if (poll(polled.data(), polled.size(), 500) < 0 && errno != EINTR) {
            break;
        }
        if (polled[0].revents & POLLIN) {
            const int client = accept4(m_nListener, nullptr, nullptr, SOCK_CLOEXEC);
            if (client >= 0) {
                clients.push_back(client);
            }
        }
        for (size_t i = 2; i < polled.size(); ++i) {
            if ((polled[i].revents & (POLLIN | POLLHUP | POLLERR)) && !Answer(polled[i].fd)) {
                close(polled[i].fd);
                clients.erase(std::find(clients.begin(), clients.end(), polled[i].fd));
            }
        }
    }
    for (int client : clients) {
        close(client);
    }
}

bool CSimCameraServer::Answer(int client) {
    CameraWireRequest_t request;
    if (!CAMWIRE_ReceiveAll(client, &request, sizeof(request))) {
        return false;
    }
    const uint32_t seq = request.nSequence;
    // Asked before the switch, so an operation that is made to fail does not reach the sensor's
    // Write.
    if (m_poSensor->TakeFailure(request.nOp)) {
        return Reply(client, seq, -1, EIO);
    }
    switch (request.nOp) {
        case eCAMWIRE_QUERYCAP:
            return Reply(client, seq, static_cast<int32_t>(CAMWIRE_CAP_VIDEO_CAPTURE | CAMWIRE_CAP_READWRITE),
                         0);
        case eCAMWIRE_CROPCAP:
        case eCAMWIRE_S_CROP:
            return Reply(client, seq, 0, 0);
        case eCAMWIRE_S_FMT: {
            // The sensor delivers its one size, whatever was asked.
            const uint32_t sizes[2] = {2u * SIMCAM_WIDTH, static_cast<uint32_t>(SIMCAM_FRAME_BYTES)};
            return Reply(client, seq, 0, 0, sizes, sizeof(sizes));
        }
        case eCAMWIRE_S_CTRL:
            m_poSensor->Write(eSIMCAMWRITE_CONTROL, static_cast<uint32_t>(request.nArg0), request.nArg1);
            return Reply(client, seq, 0, 0);
        case eCAMWIRE_REG_WRITE:
            m_poSensor->Write(eSIMCAMWRITE_REGISTER, static_cast<uint32_t>(request.nArg0), request.nArg1);
            return Reply(client, seq, 0, 0);
        case eCAMWIRE_CLOCK_GET:
            return Reply(client, seq, m_poSensor->Settings().m_bPoweredDown ? 0 : 1, 0);
        case eCAMWIRE_POWER_DOWN:
            m_poSensor->Write(eSIMCAMWRITE_POWER, 0, request.nArg0);
            return Reply(client, seq, 0, 0);
        case eCAMWIRE_SELECT_INPUT:
            m_poSensor->Write(eSIMCAMWRITE_INPUT, 0, request.nArg0);
            return Reply(client, seq, 0, 0);
        case eCAMWIRE_I2C_READ: {
            uint8_t value = 0;
            if (!m_poSensor->Identify(request.nArg0, request.nArg1, &value)) {
                return Reply(client, seq, -1, ENXIO);
            }
            return Reply(client, seq, value, 0);
        }
        case eCAMWIRE_READ: {
            if (m_poSensor->TakeTimeOut()) {
                return true;  // no frame comes: the driver's wait runs out
            }
            const SimCameraSettings_t settings = m_poSensor->Settings();
            // A negative size has to end here: cast to unsigned below, -1 would become 4294967295
            // and bring a whole frame.
            if (settings.m_bPoweredDown || request.nArg0 < 0) {
                return Reply(client, seq, -1, EIO);
            }
            std::vector<uint8_t> frame(SIMCAM_FRAME_BYTES);
            m_oMaker(settings, frame.data());
            uint32_t length =
                std::min(static_cast<uint32_t>(request.nArg0), static_cast<uint32_t>(SIMCAM_FRAME_BYTES));
            // Halves what would have been sent: a request for 1000 bytes, if a frame has that
            // many, brings 500. Refused reads return earlier and do not ask for a short read.
            if (m_poSensor->TakeShortRead()) {
                length /= 2;
            }
            return Reply(client, seq, static_cast<int32_t>(length), 0, frame.data(), length);
        }
        case eCAMWIRE_REQBUFS:
            return Reply(client, seq, m_poSensor->GrantBuffers(request.nArg0), 0);
        case eCAMWIRE_QUERYBUF: {
            if (request.nArg0 < 0 || request.nArg0 >= m_poSensor->GrantedBuffers()) {
                return Reply(client, seq, -1, EINVAL);
            }
            // Each buffer holds one frame, at page-aligned offsets as a capture driver lays them out.
            const uint32_t length = static_cast<uint32_t>(SIMCAM_FRAME_BYTES);
            // Rounds the length up to a multiple of 4096: a length of 5000 gives (5000 + 4095) &
            // ~4095 = 8192, so buffer 2 would start at 16384.
            const uint32_t place[2] = {length,
                                       static_cast<uint32_t>(request.nArg0) * ((length + 4095u) & ~4095u)};
            return Reply(client, seq, 0, 0, place, sizeof(place));
        }
        default:
            return Reply(client, seq, -1, ENOTTY);
    }
}

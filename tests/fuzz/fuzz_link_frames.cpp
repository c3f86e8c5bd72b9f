// Bytes that a phone sends on the link, read by the link endpoint's real frame reader on a
// loopback connection: JSON frames go to the control link's request parser, file packets to the
// data link's receiver with its MD5 companion check and installation, inside the run's own root.
// Runs in a network namespace of its own with only the loopback up.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "SmartControl/json/smart_control_json_message_parser.h"
#include "SmartData/file_manager.h"
#include "library/communication_worker.h"
#include "library/icommunication_worker_notify.h"
#include "osal/file.h"
#include "support/private_network.h"

namespace {

constexpr unsigned short kPort = 4005;

// The worker calls the On... methods while the fuzzing thread waits in AwaitDisconnects. The
// disconnect count is what the two sides share, so it is touched only under m_oLock.
class CLinkEnd : public ICommunicationWorkerNotify {
public:
    CLinkEnd() : m_oFiles(nullptr, "/usr/data/blackbox/", "/usr/data/download/", 1u << 20) {}
    int OnCWConnect() override { return 0; }
    // The file receiver is reset before the count goes up: the fuzzing thread sends its next input
    // once it sees the new count, and must not find a half-received file from the last client.
    int OnCWDisconnect() override {
        m_oFiles.ResetFileHeaderFlag();
        std::lock_guard<std::mutex> oLock(m_oLock);
        ++m_nDisconnects;
        m_oChanged.notify_all();
        return 0;
    }
    int OnCWRecvNotify(void* frame, unsigned int size) override {
        const CommunicationPacketHeader stHeader = CCommunicationWorker::ExtractHeader(frame);
        if (stHeader.nType == COMMUNICATION_TYPE_JSON) {
            SmartControlManagerMessage_t stMessage;
            m_oParser.GetSmartControlManagerMsg(&stMessage,
                                                static_cast<const char*>(frame) + COMMUNICATION_HEADER_SIZE);
        } else if (size >= COMMUNICATION_HEADER_SIZE) {
            m_oFiles.ProcessReceivedData(frame);
        }
        return 0;
    }
    // Waits until the endpoint has seen the client go (bounded).
    bool AwaitDisconnects(int count) {
        std::unique_lock<std::mutex> oLock(m_oLock);
        // The predicate is tested before the first wait, so a disconnect that came before this
        // call is not missed. False means that ten seconds went by.
        return m_oChanged.wait_for(oLock, std::chrono::seconds(10), [&] { return m_nDisconnects >= count; });
    }

private:
    CSmartControlJSONMessageParser m_oParser;
    CFileManager m_oFiles;
    std::mutex m_oLock;
    std::condition_variable m_oChanged;
    int m_nDisconnects = 0;
};

CLinkEnd* g_poEnd = nullptr;
CCommunicationWorker* g_poWorker = nullptr;
int g_nClients = 0;

// Returns a connected socket that the caller must close, or -1. Up to 500 attempts, 10 ms apart,
// give an endpoint that is not yet listening about five seconds.
int ConnectEnd() {
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    struct sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_port = htons(kPort);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    for (int attempt = 0; attempt < 500; ++attempt) {
        if (connect(s, reinterpret_cast<struct sockaddr*>(&address), sizeof(address)) == 0)
            return s;
        usleep(10000);
    }
    close(s);
    return -1;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (!test_support::PrivateNetwork()) {
        perror("fuzz_link_frames: a network namespace of its own is needed (run as root)");
        exit(1);
    }
    for (const char* folder :
         {"/usr/", "/usr/data/", "/usr/data/download/", "/usr/data/blackbox/", "/usr/rcfg/"})
        FILE_Control_MakeDirectory(folder);
    g_poEnd = new CLinkEnd();
    // The worker is given the pointer to the end, so the end is made first. Neither is deleted:
    // they serve every input of the process.
    g_poWorker = new CCommunicationWorker(g_poEnd, kPort, nullptr);
    if (g_poWorker->DoStart("/FuzzLink", 0, COMMUNICATION_MAX_BODY) != 0) {
        fprintf(stderr, "fuzz_link_frames: the link endpoint does not start\n");
        exit(1);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const int s = ConnectEnd();
    if (s < 0) {
        fprintf(stderr, "fuzz_link_frames: the link endpoint does not accept\n");
        abort();
    }
    for (size_t sent = 0; sent < size;) {
        // send may take only part of the bytes, hence the loop. MSG_NOSIGNAL turns a connection
        // closed by the endpoint into an error return instead of a SIGPIPE that would end the
        // fuzzer.
        const ssize_t n = send(s, data + sent, size - sent, MSG_NOSIGNAL);
        if (n <= 0)
            break;
        sent += static_cast<size_t>(n);
    }
    // Ends the stream but keeps the socket open until the endpoint is done. A full close here with
    // unread answers would reset the connection, and bytes still under way could be lost.
    shutdown(s, SHUT_WR);
    // Both counts run on over the whole process: the first input waits for 1 disconnect, the
    // second for 2.
    if (!g_poEnd->AwaitDisconnects(++g_nClients)) {
        fprintf(stderr, "fuzz_link_frames: the endpoint did not see the client go\n");
        abort();
    }
    close(s);
    return 0;
}

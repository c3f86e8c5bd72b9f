// Bytes on the serial line from the main board: written to the master end of a pseudo-terminal
// that stands in for the device, and received by the serial connector as the link worker does.
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "link/uart_connect.h"
#include "support/pseudo_line.h"

namespace {

struct Line_t {
    test_support::CPseudoLine oLine{"ttyFZ", test_support::eLINE_RAW};
    CUartConnect oLink;
    bool bReady = false;
    Line_t() {
        bReady = oLine.Ready() && oLink.Open("client/:/dev/ttyFZ:460800") == 0 && oLink.Connect() == 0;
        if (bReady)
            fcntl(oLine.Master(), F_SETFL, fcntl(oLine.Master(), F_GETFL) | O_NONBLOCK);
    }
};

// What the connector sent back (acknowledgements) is read away, so the line never fills.
void Drain(int master) {
    char acBuffer[4096];
    while (read(master, acBuffer, sizeof(acBuffer)) > 0) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Line_t* s_poLine = new Line_t;
    if (!s_poLine->bReady || size > 2048)
        return 0;
    const int master = s_poLine->oLine.Master();
    for (size_t done = 0; done < size;) {
        const ssize_t n = write(master, data + done, size - done);
        if (n <= 0)
            break;
        done += static_cast<size_t>(n);
    }
    std::vector<char> buffer(8192);
    for (int i = 0; i < 8; ++i) {
        Drain(master);
        if (s_poLine->oLink.Receive(buffer.data(), static_cast<int>(buffer.size()), 2) <= 0)
            break;
    }
    Drain(master);
    return 0;
}

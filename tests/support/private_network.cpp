/*
 * Moves the calling thread into a new network namespace and brings up its loopback, which starts
 * down there. Sockets and threads that already exist stay in the old namespace, so call this
 * first.
 */
#include "support/private_network.h"

#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

namespace test_support {

bool PrivateNetwork() {
    if (unshare(CLONE_NEWNET) != 0)
        return false;
    const int s = socket(AF_INET, SOCK_DGRAM, 0);
    struct ifreq request = {};
    strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
    // IFF_UP is added to the flags just read, so the others are written back unchanged; a failed
    // read skips the write.
    const bool bUp = ioctl(s, SIOCGIFFLAGS, &request) == 0 &&
                     (request.ifr_flags |= IFF_UP, ioctl(s, SIOCSIFFLAGS, &request) == 0);
    close(s);
    return bUp;
}

}  // namespace test_support

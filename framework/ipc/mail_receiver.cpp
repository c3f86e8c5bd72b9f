#include "ipc/mail_receiver.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include "ipc/named_object.h"

namespace {

// The first byte of the segment; the lock covers no data anyone reads.
struct flock MarkRange(short type) {
    struct flock range = {};
    range.l_type = type;
    range.l_whence = SEEK_SET;
    range.l_start = 0;
    range.l_len = 1;
    return range;
}

int OpenSegment(const char* segment) {
    char acSystem[IPC_NAME_SIZE];
    if (!IPC_SystemName(segment, acSystem))
        return -1;
    return shm_open(acSystem, O_RDWR | O_CLOEXEC, 0);
}

}  // namespace

int MAIL_MarkReceiver(const char* segment) {
    const int descriptor = OpenSegment(segment);
    if (descriptor < 0)
        return -1;
    // A read lock: two receivers of one mailbox (a test reading what a service sent) both count.
    struct flock range = MarkRange(F_RDLCK);
    if (fcntl(descriptor, F_OFD_SETLK, &range) != 0) {
        close(descriptor);
        return -1;
    }
    return descriptor;
}

int MAIL_OpenProbe(const char* segment) {
    return OpenSegment(segment);
}

bool MAIL_ReceiverMarked(int probe) {
    if (probe < 0)
        return false;
    // A write lock would conflict with any mark: the system reports the first one it finds.
    struct flock range = MarkRange(F_WRLCK);
    if (fcntl(probe, F_OFD_GETLK, &range) != 0)
        return false;
    return range.l_type != F_UNLCK;
}

void MAIL_CloseMark(int descriptor) {
    if (descriptor >= 0)
        close(descriptor);
}

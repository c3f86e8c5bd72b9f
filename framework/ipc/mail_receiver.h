#pragma once
// Whether anyone takes the mails of a mailbox. The receiving end marks itself by a lock on the
// mailbox's segment, held as long as it keeps the mailbox open; the system drops the lock with
// the process, so a receiver that was killed no longer counts. The locks belong to an open file
// (not to a process), so a sender of the receiver's own process sees the mark as well. The
// segment's contents stay as they are.

// Marks the receiver of the mailbox whose segment has the robot name `segment`: the mark's
// descriptor, or -1 when the segment cannot be opened or locked.
int MAIL_MarkReceiver(const char* segment);

// A descriptor of the caller's own on the segment, to look at the mark through; -1 when the
// segment cannot be opened.
int MAIL_OpenProbe(const char* segment);

// Whether a receiver holds the mark, seen through a probe.
bool MAIL_ReceiverMarked(int probe);

// Closes a mark or a probe (-1 is ignored); a closed mark no longer counts.
void MAIL_CloseMark(int descriptor);

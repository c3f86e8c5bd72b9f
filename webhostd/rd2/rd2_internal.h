#pragma once
// What the files of the event loop share and nobody else needs.
#include "rd2/rd2.h"

constexpr int kRd2BufferStep = 16384;

long rd2_now_seconds();
long rd2_now_ms();
// Closes every connection whose idle limit has passed.
void rd2_close_idle();
Connection* rd2_new_connection(int socket);
// Takes the released records out of the list the loop walks (each keeps its `next`, so that a
// walk standing on one goes on) and frees those released more than 8 s ago, oldest first.
void rd2_collect_released();
int rd2_send_pending(Connection* connection, int waitAmount);
// Milliseconds until the earliest due timer (5000 when none).
int rd2_next_timeout_ms();
void rd2_cleanup_start();

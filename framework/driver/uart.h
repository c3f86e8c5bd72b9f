#pragma once
// Serial-line functions (UART_): raw 8N1 lines over termios, opened by robot device path
// ("/dev/ttymxc1"). The path is resolved under the robot root like every other robot path, so
// the host build opens the stand-in there (a link to one end of a pseudo-terminal pair) and
// never a device of the machine. Writers and readers of one device are serialised across
// processes by the named mutexes D + "_m" and D + "_rm", D being the path's last part.
#include "osal/osal_types.h"

typedef OSAL_HANDLE UART_T;  // 0: none

// 0 with the handle stored; -1 for a null path or a device that cannot be opened (the handle
// is left as it was). Rates 115200 and 230400 are kept; any other selects 460800.
int UART_Open(UART_T* handle, const char* devicePath, int rate);
// Waits for a write and a read in progress, restores the line settings found at open. 0, or -1.
int UART_Close(UART_T handle);
// Writes all `length` bytes; the count, or -1.
int UART_Write(UART_T handle, const char* data, int length);
// Reads exactly `length` bytes, waiting at most `ms` for each piece of input (-1: no limit;
// 0: blocking reads without a separate wait). `length`, or -1 on a time-out or a failed read.
int UART_Read(UART_T handle, char* buffer, int length, int ms);
// Waits without limit for input: 1 when there is some, 0 when the wait fails, -1 for a bad
// handle.
int UART_Wait(UART_T handle);
// No control is supported: -99.
int UART_Control(UART_T handle, unsigned int code, void* argument);

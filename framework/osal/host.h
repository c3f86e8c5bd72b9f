#pragma once
// Where the robot program meets the machine it runs on. The robot names fixed paths, IPC
// objects, programs and the system clock; the host build redirects each of them here, in one
// place, so that nothing the program does touches the machine. The target build
// (CLEANER_TARGET_BUILD) passes everything through unchanged.
#include <sys/time.h>
#include <time.h>
#include <cstdio>

// Robot path -> path on this machine: an absolute path is resolved under the root folder
// (environment CLEANER_ROOT); a relative path, or one already under the root, is kept.
// Returns `buffer`, or null when the result does not fit.
const char* HOST_ResolvePath(const char* robotPath, char* buffer, int size);
const char* HOST_GetRoot();
// Creates under the root the folders that the robot's image holds (the black box, logs, maps,
// configuration, temporary files), so that a fresh root loses nothing the program writes
// there. The target build has them already: it does nothing. 0, or -1 when one is missing.
int HOST_MakeImageFolders();

// Name of a named IPC object: "/" + prefix (environment CLEANER_IPC_PREFIX) + name, without
// a second slash. Returns `buffer`, or null when the result does not fit.
const char* HOST_IpcName(const char* name, char* buffer, int size);

// What a program created of named IPC objects, so that it can remove them when it ends. A
// program starts a record (HOST_BeginIpcRecord); from then on every object that it or a process
// it starts creates is noted in a file under the root (environment CLEANER_IPC_RECORD), and
// HOST_RemoveRecordedIpc removes them all and the record. Objects only opened are not noted. The
// target build keeps its objects, as the robot always did: these do nothing there.
enum eHostIpcKind { eHOST_IPC_SEGMENT = 'm', eHOST_IPC_SEMAPHORE = 's', eHOST_IPC_QUEUE = 'q' };
int HOST_BeginIpcRecord();
void HOST_RecordIpcObject(eHostIpcKind kind, const char* systemName);
// Async-signal-safe apart from the record's file name, which was made by HOST_BeginIpcRecord.
int HOST_RemoveRecordedIpc();

// The one way to run an outside program (a command line, through the shell). The host build
// runs only the stand-ins under the root: the command's program must be found there (absolute
// paths under the root, bare names in the root's bin folders) and the shell's PATH holds only
// those folders. Result as system(3); -1 when the program has no stand-in.
int HOST_RunCommand(const char* commandLine);
// popen(3) counterpart under the same rules; null when refused. Close with HOST_CloseCommand.
FILE* HOST_OpenCommand(const char* commandLine, const char* mode);
int HOST_CloseCommand(FILE* stream);

// The robot's wall clock: the machine's clock, sped up by CLEANER_TIME_SCALE from a common
// origin shared by every process of the run, plus the offset left by HOST_SetTimeOfDay. In a
// lockstep run (osal/host_lockstep.h) it is the origin plus the robot time of the latest packet
// instead; the delays and deadlines below stay on the machine's clock, scaled.
// The origin is CLEANER_TIME_ORIGIN ("<wall-clock us>:<monotonic us>"); the first process of a
// run that finds it unset takes it at start and exports it to the processes it starts.
int HOST_GetTimeOfDay(struct timeval* now);
// Setting the date never changes the machine's clock: it moves the offset that every process of
// the run reads (a file under the root).
int HOST_SetTimeOfDay(const struct timeval* when);
double HOST_GetTimeScale();
// Robot microseconds -> real microseconds to sleep or wait (at least 1 for a positive input).
long long HOST_ScaleDelayUs(long long robotUs);
// Absolute CLOCK_MONOTONIC deadline robot-`ms` from now, for timed waits that must not move
// when the date is set.
void HOST_MonotonicDeadline(int ms, struct timespec* deadline);
// Absolute CLOCK_REALTIME deadline (machine clock) robot-`ms` from now, for the calls that
// only take one (POSIX message queues).
void HOST_RealtimeDeadline(int ms, struct timespec* deadline);

// A process of this machine lives: signal 0 reaches it, or it exists under another user.
bool HOST_ProcessAlive(long long pid);

// Thread scheduling: the host build never switches to real-time scheduling and never renices
// the process group; it logs what was asked. Return 0 (or the system result on the target).
int HOST_SetRealtimePriority(unsigned long thread, int priority);
int HOST_SetProcessGroupNice(int nice);

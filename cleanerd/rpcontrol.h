#pragma once
// Commands to running services: lifecycle frames ("start", "stop", "reset", "final") and debug
// levels ("debg_info" to "debg_none"), sent through the services' mailboxes.

class CPortMap;

// Sends one command to one service, as a message from the service to itself: the send result,
// or -1 for an unknown command or a null argument (nothing sent). "final" waits, within a bound,
// for room in a full mailbox.
int rpcontrol_sendmessage(const char* command, const char* service);

// Sends the command to each named service: "-all" as the first name stands for every service of
// the port map, "broker" or "/broker" for every broker instance of the local node. Every name is
// tried; each failure is reported. 0, or -1 when the command is unknown or a send failed.
int rpcontrol(const char* command, int count, char** names, CPortMap* portMap);

#pragma once
// Starting the services of one process from the port map.

class CPortMap;
class CServiceActivity;

// Runs the named service of the local node on a thread of its own; its activity, or null
// (unknown class, or a service of another node).
CServiceActivity* ActivateService(const char* serviceName);

// Activates the named services in the calling process ("broker" or "/broker": every broker
// instance of the local node's direct links), waits until all of them have ended, deletes
// them and returns 0, or -1 when one of them could not initialise.
int rprun(int count, char** names, CPortMap* portMap);

#pragma once
// The service that runs on the calling thread: set by AService::Start on the service thread,
// null on every other thread (the supervisor, workers, the broker's and time service's threads).

class AService;

extern thread_local AService* tl_poService;

AService* GetService();

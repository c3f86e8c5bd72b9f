#pragma once
// The simulator's lockstep pace makes a run reproducible: the next sensor packet goes out only
// when the whole robot program has settled after the last one (every frame sent to a running
// service has been handled, and whatever that handling sent in turn), and the services handle
// their frames one at a time, in an order fixed by what is pending rather than by the machine's
// scheduling: the turn goes to the lowest port-map id with a frame pending.
// A run that wants this makes the shared object "lockstep" (named as every IPC object,
// HOST_IpcName) of HOST_LOCKSTEP_BYTES zero bytes before its processes start; each process then
// counts in it, per receiving service, the frames sent and handled, and each service's loop
// marks itself as serving and takes its turn for each frame. Frames to a service that does not
// serve (one of the port map that is not started, whose loop has ended, or whose process has
// died: HOST_LockstepGone) hold nobody back.
// Without the object nothing is counted and nobody waits. A turn not granted while no frame at
// all was handled for HOST_LOCKSTEP_GIVE_UP_MS, and no living process holds the turn (a service
// died holding it), ends the turns for the rest of the run; a slow handler never does.
// The target build never counts.
//
// In such a run the robot clock is the packet count: the simulator publishes each packet's robot
// time in the object before the packet goes out, and the OS layer's clock (HOST_GetTimeOfDay)
// reads it, standing still while the program settles. The ticker of "/time" follows that clock
// and says when its next tick falls due; a tick due at or before the published time counts as
// a pending frame until it is sent, so its timers fire, and what they send is handled, before
// the next packet.
//
// Some threads take their input not as frames but from memory other threads fill (the voice
// input's rings: the microphones' audio, then the features made of it). Such a thread is a
// follower: its work holds robot time back as a pending frame would, from the moment its job is
// handed over (in the handler that starts it, so the job begins at the robot time of that frame)
// until the job waits having looked at all the news, where a producer tells of each piece of
// data it leaves (and a stop of each job it ends). So listening starts, and every block is taken,
// at the same robot time whatever the machine's load.

constexpr int HOST_LOCKSTEP_SERVICES = 256;  // port-map ids 0 to 255 take part
constexpr int HOST_LOCKSTEP_FOLLOWERS = 8;
constexpr int HOST_LOCKSTEP_BYTES = 64 + HOST_LOCKSTEP_SERVICES * 32 + HOST_LOCKSTEP_FOLLOWERS * 32;
constexpr int HOST_LOCKSTEP_GIVE_UP_MS = 30000;

// Before a frame goes to the port of service `receiver` (-1: a port of no service).
void HOST_LockstepSending(int receiver);
// The frame did not go after all; true when it was to a serving service of a counting run (a
// frame lost there makes the run depend on how fast its receiver emptied its mailbox).
bool HOST_LockstepUnsent(int receiver);
// The loop of `service` starts (true) or ends (false) taking frames.
void HOST_LockstepServing(int service, bool serving);
// The service has started (initialized, subscribed) and takes its frames.
void HOST_LockstepStarted(int service);
// The process of `service` has died (its supervisor reaped it): its loop will never take its
// frames nor pass on a turn it held, so it holds nobody back from now on and its turn is free.
// It counts as started, so that a start still waiting for it goes on.
void HOST_LockstepGone(int service);
// Services that have started, still serving or ended since (finalized on purpose: a service the
// event service turns off at start-up ends at once, and waiting for it would never settle).
int HOST_LockstepStartedServices();
// The loop of `service` waits for its turn to handle a frame it received; false when this wait
// gave up and ended the turns (the caller says so with HOST_LockstepDescribe).
bool HOST_LockstepTakeTurn(int service);
// It has handled a frame (whatever it sent meanwhile is already counted) and passes the turn on.
void HOST_LockstepHandled(int service);
// A service waiting for the answer of another (a synchronous call) lends its turn meanwhile;
// once the call is answered the caller is due before anyone, so that what runs between the
// answer and the caller's going on never depends on which thread wakes first. False when the
// wait to take the turn back gave up and ended the turns.
void HOST_LockstepLendTurn(int service);
void HOST_LockstepAnswered(int caller);
bool HOST_LockstepTakeTurnBack(int service);
// A handler that waits on the clock (TASK_Delay) lets robot time pass, as it would on the robot:
// the thread holding its service's turn sleeps `robotUs` of robot time, lending its turn; its
// service's frames hold nobody back meanwhile, and at the first packet whose time reaches the
// wake-up it goes on before anyone. False when the caller sleeps on the machine's clock instead:
// the thread holds no turn, the run does not count, no packet has gone yet (the program starts
// up), or a service waits for a call's answer (which a sleeper might owe: robot time stands still
// until it comes).
bool HOST_LockstepSleep(long long robotUs);
// The simulator: robot microseconds since the run's start, the time of the packet about to go.
void HOST_LockstepSetRobotTime(long long robotUs);
// The robot time last published (0 before the first packet); -1 when this run does not count.
long long HOST_LockstepRobotTime();
// The ticker of "/time": robot time of its next tick; a negative time, none (it has ended).
void HOST_LockstepTimerDue(long long robotUs);
// That time; -1 when none (or this run does not count).
long long HOST_LockstepTimerDueTime();
// Frames sent to serving services and not yet handled, a "/time" tick due and not yet sent, and
// followers busy with a job that has news it has not looked at;
// -1 when this run does not count, or no longer does.
long long HOST_LockstepPending();
// Frames handled so far by all services of the run: the program's progress, which a wait that
// gives up when the program is stuck rather than slow watches.
long long HOST_LockstepHandledFrames();
// A service holds the turn and its process lives (it is handling a frame, however slowly).
bool HOST_LockstepHolderWorks();
// A follower's slot, for the life of the thread that runs its jobs: -1 when the run does not
// count or every slot is taken (its jobs then hold nobody back). Released, or its process
// dead, it holds nobody back.
int HOST_LockstepFollowerTake();
void HOST_LockstepFollowerRelease(int follower);
// A job has been handed over (true: it holds robot time back until it awaits the news), or has
// ended (false).
void HOST_LockstepFollowerBusy(int follower, bool busy);
// The calling thread runs the follower's jobs (-1: none), for HOST_LockstepNewsSeen.
void HOST_LockstepFollowerBind(int follower);
// A producer has left data for a follower, or stopped its job.
void HOST_LockstepTellNews();
// The calling follower thread: the news told so far, read before it looks at the data; -1 when
// the thread follows nothing in a counting run (it polls on the clock instead).
long long HOST_LockstepNewsSeen();
// It found nothing to do with what was told up to `seen`: it waits until more news is told.
// False when none came and the robot clock stood still for the give-up time (its simulator
// has ended): the caller polls on the clock instead.
bool HOST_LockstepAwaitNews(long long seen);
// One line for a diagnostic when a wait on the turns gives up: who holds the turn, whether the
// turns ended, and every serving service with frames pending or lending its turn, each with its
// count; `name` gives a service's name (null: its id alone). Writes at most `size` bytes.
void HOST_LockstepDescribe(char* text, int size, const char* (*name)(int service));

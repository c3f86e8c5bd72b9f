#pragma once
// Program start: the command line, the supervisor that keeps a worker running, and the worker's
// start sequence.

// Reads the options into the settings. Returns -1 to go on, or the exit status at once (usage
// text: 1, "-version": 0).
int main_parse_options(int argc, char** argv);
// The supervisor: starts the worker and starts it again whenever it ends. Never returns.
void main_supervise() __attribute__((noreturn));
// The worker: settings, set-up script, listener, timers, JSON link, then the event loop.
void main_worker() __attribute__((noreturn));
// Waiting time before the next worker, given how long the last one ran and the last wait.
int main_restart_delay_ms(long ranMs, int lastDelayMs);

#pragma once
// The supervisor's watch over its service processes: it waits for them, and when one is killed
// or fails it stops the robot and the other services in an order that keeps the wheels safe:
// wheels first, then what only informs or saves, then every other service.
#include <csignal>
#include <functional>

#include "message/service_message.h"

class CPIDTable;

class CSupervisor {
public:
    // Built after every child is forked; `collector` is the table index of the node's collector,
    // -1 without one.
    CSupervisor(CPIDTable* table, int collector);
    CSupervisor(const CSupervisor&) = delete;
    CSupervisor& operator=(const CSupervisor&) = delete;

    // Waits until a child ends the run: one killed by a signal (stop sequence), one that exits
    // with a non-zero code (the others are stopped), or "/App" exiting with code 0. Its wait
    // status; 0 when no child is left to supervise or the supervisor was interrupted.
    int Supervise();
    // Finalizes the collector, last of all, and waits until its process has ended.
    void FinalizeCollector();
    // After an interrupt: finalizes every child still running, the collector last, and kills
    // those that have not ended after a grace period, so that none outlives the node.
    void EndAfterInterrupt();

    // Called from the handler of SIGINT and SIGTERM: the supervision stops at the next wait.
    static void Interrupt(int signal) { s_nInterrupt = signal; }
    // The signal that interrupted the node; 0 when none did.
    static int InterruptSignal() { return s_nInterrupt; }

private:
    static volatile sig_atomic_t s_nInterrupt;

    // Reaps one child, marking it ended in the table; false when no child is left or the
    // supervisor was interrupted.
    bool ReapChild(int* pid, int* index, int* status);
    // Marks the child of that process id ended; its index, -1 when it is none of the table's.
    int MarkEnded(int pid);
    // Reaps and reports children until `done` holds or no child is left.
    void WaitForChildren(const std::function<bool()>& done);

    void StopAfterSignal(int dead, int status);
    void StopAfterExit(int dead, int status);
    // Finalizes a running motion service and commands zero wheel velocity when the dead child or
    // a child of the table is the motion service.
    void StopWheels(int dead);
    // "/Navi" logs its map (a synchronous call) and "/BlackBox" saves the cumulated run time.
    void SaveRunData(const char* deadName);
    // The service can answer a call: it runs on another node, or it is a child of this
    // supervisor that has not ended.
    bool CanAnswer(const char* name);
    // Sends "final" to every running child but the dead one, the brokers, collector and loggers.
    void FinalizeOthers(int dead, int status);
    // Waits for the finalized children, except after the death of a voice service.
    void WaitForFinalized(const char* deadName);
    // Prints the text and sends it to both loggers.
    void Report(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void TellLoggers(const char* text);

    CPIDTable* m_poTable;
    int m_nCollector;
    AServiceMessage m_oLoggerVision;
    AServiceMessage m_oLoggerPc;
};

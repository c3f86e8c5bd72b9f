#pragma once
// cleanerd, the program started once per node. Its forms:
//   cleanerd /node portmap.xml params_folder /services...   start form: forks one process per
//                                                           service and supervises them
//   cleanerd /node portmap.xml -command /services...        control form: lifecycle frames and
//                                                           debug levels to running services
//   cleanerd /node portmap.xml -initial /services...        opens the node's mailboxes, keeps them
//   cleanerd /node portmap.xml -poweroff delay_ms           asks the watchdog for a reset, powers off
//   cleanerd --list-classes                                 the registered class names
//   cleanerd --help                                         the usage
// Every form but "-initial" removes the named objects it (and its services) made when it ends.
#include "xml/xml_node.h"

// The program's main.
int SupervisorMain(int argc, char** argv);

// The control form and the single-process form (every named service a thread of this process,
// without supervision); `text` is the port map's text. 0, or -1 after a failure it reports.
int cleanerd(int argc, char** argv, const char* text);

// An entry that runs cleanerd's own command line through the single-process or control form.
int verdosmain(int argc, char** argv);

// The start form; `text` (freed here) is the port map's text, `root` its document. In a service
// process it never returns. After an interrupt (SIGINT, SIGTERM) of the supervisor it stops the
// node and returns 128 + the signal's number.
int StartForm(int argc, char** argv, char* text, XMLNode root);

// The power-off form; the exit status, 1.
int PowerOffForm(int argc, char** argv, XMLNode root);

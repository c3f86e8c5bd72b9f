/*
 * Hands the command line to SupervisorMain and exits with its result.
 */
#include "cleanerd/supervisor_main.h"

int main(int argc, char** argv) {
    return SupervisorMain(argc, argv);
}

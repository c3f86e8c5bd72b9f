/*
 * Checks a command line on the caller's thread and hands it to a CWorker, whose CCommandWork runs
 * it through HOST_RunCommand and logs the result. Run does not wait for the program; a negative
 * answer from DoWork is reported as a dropped line.
 */
#include "library/script_runner.h"

#include <cstring>
#include <string>

#include "osal/debug.h"
#include "osal/host.h"
#include "worker/work.h"
#include "worker/worker.h"

namespace {

class CCommandWork : public IWork {
public:
    void DoProcess(const char* data, int length) override {
        // The data comes with a length; the copy supplies the terminating zero that c_str needs.
        const std::string line(data, static_cast<size_t>(length));
        const int nResult = HOST_RunCommand(line.c_str());
        DEBG_Print(eDEBG_INFO, "CScriptRunner - \"%s\" returned %d\n", line.c_str(), nResult);
    }
    // A running program is left to end by itself.
    int DoFinalize() override { return 0; }
};

// The worker's thread takes the normal scheduling of its process.
constexpr int kWorkerPriority = 0;

}  // namespace

CScriptRunner::CScriptRunner(const char* name)
    : m_poWorker(new CWorker(name, new CCommandWork(), kWorkerPriority, MAX_COMMAND_LENGTH)) {}

CScriptRunner::~CScriptRunner() {
    // Finalize, then join, then delete: the thread must have ended before its object goes.
    m_poWorker->DoFinalize();
    m_poWorker->Join();
    delete m_poWorker;
}

int CScriptRunner::Run(const char* commandLine) {
    if (commandLine == nullptr)
        return -1;
    // Looks at 256 bytes at most, enough to tell 255 from too long.
    const size_t length = strnlen(commandLine, MAX_COMMAND_LENGTH + 1);
    if (length == 0 || length > static_cast<size_t>(MAX_COMMAND_LENGTH)) {
        DEBG_Print(eDEBG_WARN, "CScriptRunner - command line refused (empty or longer than %d)\n",
                   MAX_COMMAND_LENGTH);
        return -1;
    }
    if (m_poWorker->DoWork(commandLine, static_cast<int>(length)) < 0) {
        DEBG_Print(eDEBG_WARN, "CScriptRunner - \"%s\" dropped: the previous command still runs\n",
                   commandLine);
        return -1;
    }
    return 0;
}

int CScriptRunner::IsBusy() {
    return m_poWorker->GetBusy();
}

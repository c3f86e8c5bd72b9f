// What one frame costs on its way between services: a mail through a named mailbox and a user
// message through the message layer, each sent and received on the same thread.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "ipc/mail.h"
#include "osal/osal_types.h"

namespace {

std::string BenchName(const char* name) {
    return std::string("/bench_") + name;
}

void BM_MailSendReceive(benchmark::State& state) {
    const int length = static_cast<int>(state.range(0));
    const std::string name = BenchName("mail");
    OSAL_HANDLE box = MAIL_Create(name.c_str(), 256, length + 8, 4 * (length + 8) + 4);
    if (box == OSAL_INVALID_HANDLE) {
        state.SkipWithError("cannot create the mailbox");
        return;
    }
    std::vector<char> out(static_cast<size_t>(length), 'x');
    std::vector<char> in(static_cast<size_t>(length));
    for (auto _ : state) {
        MAIL_Send(box, out.data(), length, 0);
        benchmark::DoNotOptimize(MAIL_Receive(box, in.data(), 0));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * length);
    MAIL_Close(box);
    MAIL_Destroy(name.c_str());
}
BENCHMARK(BM_MailSendReceive)->Arg(52)->Arg(256)->Arg(4096)->Arg(136188);

}  // namespace

BENCHMARK_MAIN();

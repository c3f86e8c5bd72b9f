// Runs vrtool as a user would and checks what it prints and how it ends.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

struct ToolRun {
    std::string sOutput;
    int nStatus;
};

// Arguments are passed without a shell, so any byte reaches the tool as it is.
ToolRun RunVrtool(std::vector<std::string> const& arguments) {
    int anPipe[2];
    if (pipe(anPipe) != 0)
        return {"", -1};
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(anPipe[1], 1);
        close(anPipe[0]);
        close(anPipe[1]);
        std::vector<char*> argv{const_cast<char*>(VRTOOL_PATH)};
        for (std::string const& s : arguments)
            argv.push_back(const_cast<char*>(s.c_str()));
        argv.push_back(nullptr);
        execv(VRTOOL_PATH, argv.data());
        _exit(127);
    }
    close(anPipe[1]);
    ToolRun run{"", -1};
    char acBuffer[256];
    ssize_t n;
    while ((n = read(anPipe[0], acBuffer, sizeof(acBuffer))) > 0)
        run.sOutput.append(acBuffer, static_cast<size_t>(n));
    close(anPipe[0]);
    int nWaitStatus = 0;
    waitpid(pid, &nWaitStatus, 0);
    run.nStatus = WIFEXITED(nWaitStatus) ? WEXITSTATUS(nWaitStatus) : -1;
    return run;
}

}  // namespace

TEST(VrtoolTest, CommandsPrintTheirResultsOnePerLine) {
    struct Case {
        std::vector<std::string> arguments;
        std::string sOutput;
    };
    const Case cases[] = {
        {{"hash", "", "a", "ab", "\xff"}, "0\n97\n6363201\n4294967295\n"},
        {{"hash", "abc", "\xe9"}, "807794786\n4294967273\n"},
        {{"nextprime", "0", "1", "2", "3", "4", "8", "9", "25"}, "1\n1\n2\n3\n5\n11\n11\n29\n"},
        {{"nextprime", "4294967295"}, "4294967291\n"},
        {{"split", " ", "  a  bb c "}, "a\nbb\nc\n"},
        {{"split", ",;", ";;x,y;"}, "x\ny\n"},
        {{"split", " ", "   "}, ""},
    };
    for (const Case& c : cases) {
        const ToolRun run = RunVrtool(c.arguments);
        EXPECT_EQ(run.sOutput, c.sOutput) << c.arguments[0];
        EXPECT_EQ(run.nStatus, 0) << c.arguments[0];
    }
}

TEST(VrtoolTest, BadCallsEndWithStatusTwoAndPrintNothing) {
    const std::vector<std::vector<std::string>> calls = {
        {},
        {"nosuch"},
        {"hash"},
        {"nextprime"},
        {"nextprime", "12x"},
        {"nextprime", "-1"},
        {"nextprime", "4294967296"},
        {"split", "x"},
        {"split", "a", "b", "c"},
    };
    for (auto const& arguments : calls) {
        const ToolRun run = RunVrtool(arguments);
        EXPECT_EQ(run.nStatus, 2) << (arguments.empty() ? "" : arguments.back());
        EXPECT_EQ(run.sOutput, "");
    }
}

#include "tts_tool_testdata.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

namespace {

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace

std::string ToolTempFolder() {
    const char* dir = std::getenv("TMPDIR");
    std::string pattern = std::string(dir ? dir : "/tmp") + "/tts_tool_test_XXXXXX";
    return std::string(mkdtemp(&pattern[0]));
}

ToolOutcome RunTool(const std::string& tool, const std::string& input, const std::string& options,
                    const std::string& db) {
    const std::string folder = ToolTempFolder();
    const std::string in = folder + "/in", out = folder + "/out", err = folder + "/err";
    std::ofstream(in, std::ios::binary) << input;
    const std::string command = tool + " --db " + db + " " + options + " <" + in + " >" + out + " 2>" + err;
    ToolOutcome run{std::system(command.c_str()), {}, ReadFile(err)};
    std::istringstream lines(ReadFile(out));
    for (std::string line; std::getline(lines, line);)
        run.lines.push_back(line);
    std::filesystem::remove_all(folder);
    return run;
}

std::vector<std::string> ToolFields(const std::string& line) {
    std::vector<std::string> fields;
    std::istringstream in(line);
    for (std::string field; std::getline(in, field, '\t');)
        fields.push_back(field);
    return fields;
}

/*
 * Runs a tool through the shell with its standard streams tied to files in a scratch folder, hands
 * back status, output lines and error text, and splits a line at its tabs.
 */
#include "tts_tool_testdata.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

#include "testing/temp_folder.h"

namespace {

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace

ToolOutcome RunTool(const std::string& tool, const std::string& input, const std::string& options,
                    const std::string& db) {
    const test_support::CTempFolder folder("tts_tool_test");
    const std::string in = folder.File("in"), out = folder.File("out"), err = folder.File("err");
    // The temporary stream closes at the end of this statement, so the input is complete before
    // the command runs.
    std::ofstream(in, std::ios::binary) << input;
    const std::string command =
        tool + (db.empty() ? "" : " --db " + db) + " " + options + " <" + in + " >" + out + " 2>" + err;
    // Braced initialisers are evaluated left to right: the command has ended before its error file
    // is read.
    ToolOutcome run{std::system(command.c_str()), {}, ReadFile(err)};
    std::istringstream lines(ReadFile(out));
    for (std::string line; std::getline(lines, line);)
        run.lines.push_back(line);
    return run;
}

std::vector<std::string> ToolFields(const std::string& line) {
    std::vector<std::string> fields;
    std::istringstream in(line);
    // An empty field between two tabs is kept; one after a final tab is not.
    for (std::string field; std::getline(in, field, '\t');)
        fields.push_back(field);
    return fields;
}

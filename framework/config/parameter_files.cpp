/*
 * Builds a service's parameter list by reading XML files from one process-wide folder, so
 * SetServiceIncludePath has to run before ParameterForService for file names to resolve there. A
 * file passes through ReadParameterFile, which sizes it, loads it with ConfigStreamForService and
 * hands the text to ParameterForStream, which appends its pairs to the list. The order of reading
 * matters because the list answers with the pair added last. A file that does not parse marks the
 * list unreadable, while reading goes on with the next file.
 */
#include "config/parameter_files.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "config/parameter_list.h"
#include "osal/debug.h"
#include "osal/file.h"

namespace {
constexpr size_t NAME_COMPARE = 256;

// Either empty or ending in "/", so a file name can be appended directly.
std::string s_strServiceIncludePath;

// Every service's list reads "general.xml": one line per broken file (and fault) is enough.
void ReportUnreadable(const std::string& path, const std::string& error) {
    static std::set<std::string> s_setReported;
    // The insert succeeds just for a new combination of path and reason, so the same file is
    // printed again when its fault changes.
    if (s_setReported.insert(path + '\n' + error).second)
        DEBG_Print(eDEBG_ERROR, "ParameterForService: parameter file %s does not parse: %s\n", path.c_str(),
                   error.c_str());
}

// Reads one parameter file; `shownName` names it in the failure message.
void ReadParameterFile(const std::string& path, const char* shownName, CParameterList* list) {
    const int length = GetFileSize(path.c_str());
    if (length < 1)
        return;
    // One byte more than the file for the terminating zero: 5 bytes need a buffer of 6, as
    // ConfigStreamForService refuses a length that is not below the size.
    std::vector<char> text(static_cast<size_t>(length) + 1);
    if (ConfigStreamForService(text.data(), length + 1, path.c_str()) > 0) {
        std::string error;
        // A zero byte ends the text the reader sees: a file of zeros is empty to it.
        if (strlen(text.data()) != static_cast<size_t>(length))
            error = "a zero byte at offset " + std::to_string(strlen(text.data())) + " of " +
                    std::to_string(length);
        else
            ParameterForStream(list, text.data(), &error);
        if (!error.empty()) {
            ReportUnreadable(path, error);
            list->MarkUnreadable(path.c_str());
        }
    } else {
        DEBG_Print(eDEBG_WARN, "ParameterForService: There is no correct configuration file(%s).\n",
                   shownName);
    }
}
}  // namespace

CParameterList* ParameterForService(XMLNode root, const char* serviceName) {
    CParameterList* list = new CParameterList();
    const XMLNode table = root.getChildNode("serviceTable");
    // Without a name nothing is read, not even general.xml; the caller still gets an empty list to
    // own.
    if (serviceName == nullptr)
        return list;

    int index = 0;
    for (XMLNode service = table.getChildNode("service", &index); !service.isEmpty();
         service = table.getChildNode("service", &index)) {
        const char* name = service.getAttribute("name");
        if (name == nullptr || strcmp(name, serviceName) != 0)
            continue;
        int fileIndex = 0;
        for (XMLNode file = service.getChildNode("parameterFile", &fileIndex); !file.isEmpty();
             file = service.getChildNode("parameterFile", &fileIndex)) {
            const char* fileName = file.getAttribute("file");
            if (fileName != nullptr)
                AddParameterItems(fileName, list);
        }
        // The first service element of this name decides; later ones with the same name are
        // ignored.
        break;
    }

    // The first loop has moved the index on, so it restarts at 0. Here each matching element is
    // read, with no break after the first.
    index = 0;
    for (XMLNode file = table.getChildNode("parameterFile", &index); !file.isEmpty();
         file = table.getChildNode("parameterFile", &index)) {
        const char* name = file.getAttribute("name");
        const char* fileName = file.getAttribute("file");
        if (name == nullptr || fileName == nullptr || strncmp(name, serviceName, NAME_COMPARE) != 0)
            continue;
        AddParameterItems(fileName, list);
    }

    ReadParameterFile(s_strServiceIncludePath + "general.xml", "general.xml", list);
    return list;
}

void AddParameterItems(const char* fileName, CParameterList* list) {
    if (fileName == nullptr || list == nullptr)
        return;
    const std::string path = s_strServiceIncludePath + fileName;
    ReadParameterFile(path, path.c_str(), list);
}

bool ParameterForStream(CParameterList* list, const char* text, std::string* error) {
    if (list == nullptr || text == nullptr)
        return false;
    XMLResults results = {eXMLErrorNone, 0, 0};
    const XMLNode table = XMLNode::parseString(text, "QVRP", &results).getChildNode("parameterTable");
    std::string reason;
    if (results.eError != eXMLErrorNone) {
        char where[64] = "";
        if (results.nLine > 0)
            snprintf(where, sizeof(where), " at line %d, column %d", results.nLine, results.nColumn);
        reason = std::string(XMLNode::getError(results.eError)) + where;
        if (results.eError == eXMLErrorFirstTagNotFound)
            reason += " (<QVRP>)";
    } else if (table.isEmpty()) {
        reason = "no <parameterTable> in <QVRP>";
    }
    if (error != nullptr)
        *error = reason;
    // The loop also runs when a reason was found: parameters that the reader did deliver are
    // added, and an empty table yields none.
    int index = 0;
    for (XMLNode parameter = table.getChildNode("parameter", &index); !parameter.isEmpty();
         parameter = table.getChildNode("parameter", &index)) {
        list->AddParameter(parameter.getAttribute("name"), parameter.getAttribute("value"));
    }
    return reason.empty();
}

void SetServiceIncludePath(const char* folder) {
    if (folder == nullptr || folder[0] == '\0')
        return;
    s_strServiceIncludePath = folder;
    // A trailing backslash becomes "/" before the test below, which would otherwise append a
    // second separator after it.
    if (s_strServiceIncludePath.back() == '\\')
        s_strServiceIncludePath.back() = '/';
    if (s_strServiceIncludePath.back() != '/')
        s_strServiceIncludePath += '/';
}

const char* GetServiceIncludePath() {
    return s_strServiceIncludePath.c_str();
}

int GetFileSize(const char* path) {
    const FILE_HANDLE file = FILE_Open(path, eFILE_READ);
    if (file == FILE_INVALID_HANDLE)
        return 0;
    const int length = FILE_Tell(file);
    FILE_Close(file);
    return length > 0 ? length : 0;
}

int ConfigStreamForService(char* buffer, int size, const char* path) {
    if (buffer == nullptr)
        return 0;
    const FILE_HANDLE file = FILE_Open(path, eFILE_READ);
    if (file == FILE_INVALID_HANDLE)
        return 0;
    const int length = FILE_Tell(file);
    int done = 0;
    if (length >= 1 && length < size) {
        done = FILE_ReadUpTo(file, buffer, length);
        buffer[done] = '\0';
    }
    FILE_Close(file);
    // A short read counts as failure and returns 0, even though the buffer then holds the part
    // that was read.
    return done == length ? done : 0;
}

char* findCharacter(char* text) {
    if (text == nullptr)
        return nullptr;
    for (char* p = text; *p != '\0'; ++p) {
        // isalpha is defined for unsigned char values and EOF, so a negative char must be
        // converted first.
        if (isalpha(static_cast<unsigned char>(*p)) || *p == '/')
            return p;
    }
    return nullptr;
}

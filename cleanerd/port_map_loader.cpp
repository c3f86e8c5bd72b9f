/*
 * Turns a port-map file into the process-wide port map in three steps: ReadConfigText loads the
 * bytes, ParseConfigText makes the XML tree and BuildPortMap fills the CPortMap singleton from it.
 * The caller runs them in that order and frees the text. The map stays until DeletePortMap.
 */
#include "cleanerd/port_map_loader.h"

#include <cstring>
#include <new>

#include "config/port_map.h"
#include "config/port_map_reader.h"
#include "osal/debug.h"
#include "osal/file.h"

namespace {

constexpr size_t kNameCompare = 256;

}  // namespace

char* ReadConfigText(const char* path, int* result) {
    const FILE_HANDLE file = FILE_Open(path, eFILE_READ);
    if (file == FILE_INVALID_HANDLE) {
        *result = eCONFIG_TEXT_NOT_OPENED;
        return nullptr;
    }
    // The position right after opening is taken as the file's size; a negative one counts as not
    // opened.
    const int length = FILE_Tell(file);
    char* text = length < 0 ? nullptr : new (std::nothrow) char[length + 1];
    if (text == nullptr) {
        FILE_Close(file);
        *result = length < 0 ? eCONFIG_TEXT_NOT_OPENED : eCONFIG_TEXT_NO_MEMORY;
        return nullptr;
    }
    const int done = FILE_ReadUpTo(file, text, length);
    FILE_Close(file);
    // Ends the text at the bytes actually read, which may be fewer than length; the extra byte
    // allocated leaves room for the zero.
    text[done] = '\0';
    *result = done == 0 ? eCONFIG_TEXT_EMPTY : eCONFIG_TEXT_READ;
    return text;
}

bool ParseConfigText(const char* text, XMLNode* root) {
    XMLResults results;
    *root = XMLNode::parseString(text, "QVRP", &results);
    return results.eError == eXMLErrorNone;
}

int BuildPortMap(XMLNode root, const char* node, const char* file) {
    CPortMap* portMap = CPortMap::GetInstance();
    // A map already built is left as it is; only a failed build below is released.
    if (portMap->IsInitialized()) {
        DEBG_PrintError(eDEBG_ERROR, "cleanerd: MakePortMap already initialized.\n");
        return -1;
    }
    if (MakePortMap(root, node) != 0) {
        DEBG_PrintError(eDEBG_ERROR,
                        "cleanerd: MakePortMap failed: %s holds no valid port map for node %s.\n", file,
                        node);
        DeletePortMap();
        return -1;
    }
    return 0;
}

bool IsBrokerName(const char* name) {
    // The comparison includes the ending zero, so broker_A_B does not match.
    return name != nullptr && (std::strncmp(name, "broker", kNameCompare) == 0 ||
                               std::strncmp(name, "/broker", kNameCompare) == 0);
}

void PrintPortMapLists(const CPortMap* portMap) {
    portMap->PrintNodeList();
    portMap->PrintServiceList();
    portMap->PrintTopicList();
}

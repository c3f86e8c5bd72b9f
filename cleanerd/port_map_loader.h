#pragma once
// The configuration steps that every form of cleanerd shares: reading the port-map file, parsing
// it and building the process's port map from it.
#include "xml/xml_node.h"

class CPortMap;

enum eConfigText {
    eCONFIG_TEXT_READ = 0,
    eCONFIG_TEXT_NOT_OPENED = -1,
    eCONFIG_TEXT_EMPTY = -2,
    eCONFIG_TEXT_NO_MEMORY = -3,
};

// The whole file (a robot path) as a new zero-terminated text, freed with delete[]; null unless
// *result is eCONFIG_TEXT_READ or eCONFIG_TEXT_EMPTY (an empty file gives an empty text).
char* ReadConfigText(const char* path, int* result);

// Parses the text with the root element "QVRP"; false on any error or warning of the reader.
bool ParseConfigText(const char* text, XMLNode* root);

// Builds this process's port map for `node` from the document of `file`: 0, or -1 after printing
// why (a map that is already built, or a configuration error, whose partial map is released).
int BuildPortMap(XMLNode root, const char* node, const char* file);

// "broker" or "/broker": the name that stands for every broker instance of the node.
bool IsBrokerName(const char* name);

// The node, service and topic lists (they print at debug level info only).
void PrintPortMapLists(const CPortMap* portMap);

#pragma once
// Reading a service's parameters from the parameter files that the port map names for it and
// from "general.xml" of the process's parameter folder.
#include <string>

#include "xml/xml_node.h"

class CParameterList;

// A new list for the service: its own files in document order, then "general.xml". The caller
// owns the list.
CParameterList* ParameterForService(XMLNode root, const char* serviceName);
// Adds the parameters of the file named relative to the parameter folder; a missing or empty
// file adds nothing, silently. A file that does not parse is reported once per process at error
// level, with its name and the reason, and marks the list unreadable.
void AddParameterItems(const char* fileName, CParameterList* list);
// Adds the parameters of a parameter file's text ("QVRP"/"parameterTable"/"parameter"); false
// when the text is no such file (the reason in `error` when given: the reader's error and where).
bool ParameterForStream(CParameterList* list, const char* text, std::string* error = nullptr);

// The parameter folder; once set it always ends with "/". A null or empty folder changes nothing.
void SetServiceIncludePath(const char* folder);
const char* GetServiceIncludePath();

// The file's length, 0 when it cannot be opened.
int GetFileSize(const char* path);
// Reads the whole file into `buffer` and terminates it when its length is at least 1 and below
// `size`; the length read, else 0.
int ConfigStreamForService(char* buffer, int size, const char* path);
// The first letter or "/" of the text; null for a null or empty text or when there is none.
char* findCharacter(char* text);

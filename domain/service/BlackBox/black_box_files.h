#pragma once
// What the log files, the diaries and the statistics share: the calendar stamp of their names,
// the record line, folder walks, whole-file reads and the removal of the bulk files a log or a
// diary names in its "BULK" lines.
#include <cstdint>
#include <string>
#include <vector>

#include "osac/time_stamp.h"

namespace blackbox {

// "%04d%02d%02d%02d%02d%02d" of the time's seconds (UTC).
std::string Stamp(const OSAC::CTimeStamp& time);

// One record line: "%04d%02d%02d%02d%02d%02d.%06ld,%c%c%c%c,%s,%s\n" (the tag's four characters,
// whatever they are). Empty when the line would be longer than `limit` characters.
std::string RecordLine(const OSAC::CTimeStamp& time, const char* tag, const char* name, const char* text,
                       size_t limit);

struct FolderEntry {
    std::string name;
    uint32_t size;
    bool regular;
};
// The regular files and folders of a folder in walk order ("." and ".." left out).
std::vector<FolderEntry> ListFolder(const std::string& folder);

// The whole file (robot path); false when it cannot be opened or read.
bool ReadWholeFile(const std::string& path, std::string* text);
// Creates or truncates the file and writes the text; false on any failure.
bool WriteWholeFile(const std::string& path, const std::string& text);

// The number between the last "_" and the first "." of a name; -1 when either is missing, the
// text between is empty or not a decimal number.
long long NumberBeforeExtension(const std::string& name);

// True when `path` names a file directly inside `folder` (which ends in "/"): a plain name
// behind it, neither "." nor "..", without "/".
bool IsFileDirectlyIn(const std::string& path, const std::string& folder);

// Removes the ".blk" files named in the fourth field of the text's "BULK" lines, each only when it
// lies directly in one of the folders, so that a damaged or foreign line cannot delete anything
// else; `format` prints the name field, the path and the result.
void RemoveNamedBulkFiles(const std::string& text, const std::vector<std::string>& folders,
                          const char* format);

}  // namespace blackbox

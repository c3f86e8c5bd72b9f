#pragma once
// What an uploaded file is, decided by its exact name: a program of this robot, a configuration or
// status file with a fixed place, or nothing that is installed.
#include <string>

struct Connection;

enum UploadKind { eUPLOAD_OTHER, eUPLOAD_WEBHOSTD, eUPLOAD_DROPBEAR, eUPLOAD_SETUP_SCRIPT, eUPLOAD_FILE };

struct UploadTarget {
    UploadKind kind;
    const char* target;  // robot path of the installed file
    const char* kept;    // the replaced file while the copy runs
};

// The last path element of a name; empty when that is empty, "." or "..", or holds a NUL byte.
std::string upload_file_name(const std::string& name);
// The name given after the "?" of an install or delete request: up to a blank, decoded.
std::string upload_request_name(const std::string& request);
UploadTarget upload_target(const std::string& name);
// The version line a program carries in its bytes (the text it prints for "-version"), read from
// the file without running it; empty when the file is not a program of that kind.
std::string upload_program_version(const std::string& hostPath, UploadKind kind);
// True when a file of this kind may be installed: programs only with a valid signature of the
// update key over their bytes; `why` tells the reason of a refusal.
bool upload_signed(const std::string& hostPath, UploadKind kind, std::string* why);
// Path on this machine of a robot path; empty when it does not fit.
std::string upload_on_host(const std::string& robotPath);
// The header block and an HTML text; the connection is closed when it is sent.
void upload_answer(Connection* connection, const char* html);

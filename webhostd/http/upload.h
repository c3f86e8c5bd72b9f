#pragma once
// Software and configuration upload: a multipart POST stored in "/usr/tmp", then installed into
// its place (keeping the replaced file as a ".svd" copy until the copy succeeded) or deleted.
#include <string>

struct Connection;
struct ClientSession;

// One data piece of a connection whose upload state is not 0.
void http_upload_receive(Connection* connection, const char* data, int length);
// Frees what an upload holds; a file that did not arrive completely is deleted.
void http_upload_release(ClientSession* session);
// "GET /activate?NAME" and "GET /remove?NAME".
void http_install(Connection* connection, const std::string& request);
void http_remove(Connection* connection, const std::string& request);
// Copies `source` into a new `target` (mode 0644) and deletes the source when the copy is complete;
// -1 (the source stays) when a file cannot be opened, read or written.
int http_move_file(const char* source, const char* target);

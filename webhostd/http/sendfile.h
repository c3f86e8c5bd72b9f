#pragma once
// Answers a request for a file: an allowed absolute path after ".../", the web folder, the CGI
// folder (whose programs are run) or the built-in files, in this order.
struct Connection;

// `path` is relative to the web root and ends at a blank or "?"; `query` goes to CGI programs.
void SendFile(Connection* connection, const char* path, const char* query);

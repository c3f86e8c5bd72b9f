#pragma once
// Texts of HTTP answers: the header block, content types and the escaping of echoed text.
#include <string>

struct Connection;

// The fixed response header block (status line and the lines every answer carries).
void http_header(Connection* connection);
// Header block, the content type of `path`'s last extension, Content-Length and the empty line;
// logs the traffic line (mask 8).
void http_file_header(Connection* connection, const char* path, long length);
// Header block, "Content-Type: text/html" and the empty line.
void http_html_header(Connection* connection);

// Text safe to put into an HTML page: &, <, >, " and ' become entities.
std::string http_escape_html(const std::string& text);
// Decodes "%" and two hexadecimal digits into that byte, up to a blank, at most `limit` bytes;
// with `keepAmpersand` the sequence "%26" stays as it is.
std::string http_decode(const char* text, int limit, bool keepAmpersand);
// The request line with the values of password fields replaced by "***", for logs.
std::string http_redact(const std::string& line);

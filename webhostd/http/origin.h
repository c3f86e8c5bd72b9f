#pragma once
// Commands only from the robot's own pages: requests that change something (robot commands,
// restarts, installation, uploads, the settings forms) are refused when the browser shows that
// another site's page sent them, and their answers carry no permission for other sites to read.
#include <string>

struct Connection;

// True for the request line of a command or settings path.
bool http_command_path(const std::string& request);
// True when the request's headers show a page of another site: an Origin or a Referer whose host
// is not the request's Host, or Sec-Fetch-Site other than "same-origin" or "none". `why` names it.
bool http_cross_site(const std::string& request, std::string* why);
// The 403 answer; the connection is closed when it is sent.
void http_refuse_cross_site(Connection* connection, const std::string& why);

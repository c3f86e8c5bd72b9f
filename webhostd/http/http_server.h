#pragma once
// The HTTP side of the server's one port: every accepted connection is told apart as HTTP or
// console by its first bytes, and HTTP requests go through one router of fixed prefixes.
#include <string>

struct Connection;

// Opens the listener on `port` and hands it every accepted connection; null when it cannot.
Connection* http_listen(int port);
void http_client_new(Connection* connection);
void http_request(Connection* connection, const char* data, int length);
// The mail page's posted body (application/x-www-form-urlencoded), once it is complete.
void http_mail_form_posted(Connection* connection, const std::string& fields);

// The routes with answers of their own (restart, reboot, robot commands, camera, archive).
void http_restart(Connection* connection, const std::string& request);
void http_reboot(Connection* connection);
void http_robot_command(Connection* connection, const std::string& request);
void http_camera_frame(Connection* connection);
void http_blackbox_archive(Connection* connection, const std::string& request);
void http_unknown_request(Connection* connection, const std::string& request);

#pragma once
// One connection of a mail client: TCP to the server, then TLS with the server's certificate checked
// against the system's trusted certificates and the server's name.
#include <string>

struct ssl_ctx_st;
struct ssl_st;

struct MailLink {
    int socket = -1;
    ssl_ctx_st* context = nullptr;
    ssl_st* ssl = nullptr;
    bool tls = false;
    std::string host;
};

// Library, context, name, socket and connection: 0, or the result code of the failed step.
int mail_link_open(MailLink& link, const char* server, unsigned short port);
// The TLS handshake on the open socket: 0, or -7 (also for a certificate that does not check out).
int mail_link_start_tls(MailLink& link);
// Bytes read (up to `capacity`), 0 when the server closed, -1 on a failure; `waitMs` >= 0 waits at
// most that long for the first byte (0 is returned as -2 when nothing came).
int mail_link_read(MailLink& link, char* buffer, int capacity, int waitMs);
bool mail_link_write(MailLink& link, const std::string& text);
void mail_link_close(MailLink& link);

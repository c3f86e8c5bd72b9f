#pragma once
// One connection of a mail client: TCP to the server, then TLS with the server's certificate checked
// against the system's trusted certificates and the server's name. Every wait is bounded and serves
// the server's other connections and timers while it lasts, so a slow or silent mail server never
// holds the single thread for good.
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

// How long a connect, a handshake, a write or the first byte of an answer may take.
constexpr int kMailServerWaitMs = 30000;

// Library, context, name, socket and connection: 0, or the result code of the failed step.
int mail_link_open(MailLink& link, const char* server, unsigned short port);
// The TLS handshake on the open socket: 0, or -7 (also for a certificate that does not check out).
int mail_link_start_tls(MailLink& link);
// Bytes read (up to `capacity`), 0 when the server closed, -1 on a failure, -2 when nothing came
// within `waitMs`.
int mail_link_read(MailLink& link, char* buffer, int capacity, int waitMs);
bool mail_link_write(MailLink& link, const std::string& text);
void mail_link_close(MailLink& link);

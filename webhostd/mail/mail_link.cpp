/*
 * Carries a mail client's bytes over one non-blocking TCP socket, first plain and then through
 * OpenSSL. mail_link_open sets up the link, mail_link_start_tls puts TLS on the same socket, and
 * from then on the tls flag makes reads and writes take the OpenSSL path. Socket and TLS calls
 * that would block go through Wait, so other callbacks may run inside them and change shared
 * settings. The caller ends with mail_link_close, also after a failed open.
 */
#include "mail/mail_link.h"

#include <errno.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "console/log.h"
#include "console/settings.h"
#include "rd2/rd2.h"

namespace {

// The other connections are served in slices this long while a mail client waits.
constexpr int kServeSliceMs = 10;

long long NowMs() {
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// True when the socket is ready for `events` (or has failed: the next call tells) before the
// deadline; meanwhile the event loop runs.
bool Wait(int socket, short events, long long deadline) {
    for (;;) {
        struct pollfd p = {socket, events, 0};
        if (poll(&p, 1, 1) > 0)
            return true;
        const long long left = deadline - NowMs();
        if (left <= 0)
            return false;
        // With 4 ms left the slice is 4 ms and not 10, so the time asked for does not pass the
        // deadline.
        rd2_run_for(static_cast<int>(std::min<long long>(left, kServeSliceMs)));
    }
}

// The socket a TLS call is waiting for, by its error: true when it became ready in time.
bool WaitForTls(const MailLink& link, int result, long long deadline) {
    // OpenSSL wants this asked right after the failed call, because the answer also depends on the
    // thread's error queue. A read may have to write first and a write may have to read, so the
    // error and not the caller picks the event.
    const int error = SSL_get_error(link.ssl, result);
    if (error == SSL_ERROR_WANT_READ)
        return Wait(link.socket, POLLIN, deadline);
    if (error == SSL_ERROR_WANT_WRITE)
        return Wait(link.socket, POLLOUT, deadline);
    return false;
}

bool Connect(int socket, const struct sockaddr_in& address) {
    fcntl(socket, F_SETFD, FD_CLOEXEC);
    fcntl(socket, F_SETFL, fcntl(socket, F_GETFL) | O_NONBLOCK);
    if (connect(socket, reinterpret_cast<const struct sockaddr*>(&address), sizeof(address)) == 0)
        return true;
    // A non-blocking connect reports EINPROGRESS and goes on in the background. The socket turns
    // writable on success and on failure alike, so SO_ERROR must tell which it was.
    if (errno != EINPROGRESS || !Wait(socket, POLLOUT, NowMs() + kMailServerWaitMs))
        return false;
    int error = 0;
    socklen_t length = sizeof(error);
    return getsockopt(socket, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0;
}

}  // namespace

// Context and TLS object are stored in the link as soon as they exist, so that mail_link_close can
// free them after a later step has failed.
int mail_link_open(MailLink& link, const char* server, unsigned short port) {
    if (OPENSSL_init_ssl(0, nullptr) != 1)
        return -2;
    link.context = SSL_CTX_new(TLS_client_method());
    if (link.context == nullptr || SSL_CTX_set_min_proto_version(link.context, TLS1_2_VERSION) != 1 ||
        SSL_CTX_set_default_verify_paths(link.context) != 1)
        return -3;
    SSL_CTX_set_verify(link.context, SSL_VERIFY_PEER, nullptr);
    link.ssl = SSL_new(link.context);
    if (link.ssl == nullptr)
        return -3;
    // A port written behind the name is cut off: "mail:25" gives "mail", and only the port
    // argument counts.
    link.host = std::string(server).substr(0, std::string(server).find(':'));
    struct addrinfo hints = {};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    struct addrinfo* addresses = nullptr;
    if (link.host.empty() || getaddrinfo(link.host.c_str(), nullptr, &hints, &addresses) != 0)
        return -4;
    struct sockaddr_in address;
    // Only the first address found is tried. AF_INET in the hints makes it a sockaddr_in, and it
    // is copied before the list is freed.
    memcpy(&address, addresses->ai_addr, sizeof(address));
    freeaddrinfo(addresses);
    address.sin_port = htons(port);
    link.socket = ::socket(AF_INET, SOCK_STREAM, 0);
    if (link.socket < 0)
        return -5;
    http_log(eLOG_MAIL, "sendMail: connect to %s:%ld\r\n", link.host.c_str(), static_cast<long>(port));
    if (!Connect(link.socket, address)) {
        mail_link_close(link);
        return -6;
    }
    return 0;
}

// The name the certificate must carry is the server's; it also goes out as the server name.
int mail_link_start_tls(MailLink& link) {
    SSL_set_hostflags(link.ssl, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
    bool done = SSL_set1_host(link.ssl, link.host.c_str()) == 1 &&
                SSL_set_tlsext_host_name(link.ssl, link.host.c_str()) == 1 &&
                SSL_set_fd(link.ssl, link.socket) == 1;
    const long long deadline = NowMs() + kMailServerWaitMs;
    // SSL_connect is repeated after each wait until it returns 1. The flag is still true on that
    // way out and turns false when a wait fails; one deadline covers all rounds.
    for (int result = 0; done;) {
        result = SSL_connect(link.ssl);
        if (result == 1)
            break;
        done = WaitForTls(link, result, deadline);
    }
    if (!done) {
        const long verify = SSL_get_verify_result(link.ssl);
        http_log(eLOG_MAIL, "sendMail: TLS with %s failed: %s\r\n", link.host.c_str(),
                 verify != X509_V_OK ? X509_verify_cert_error_string(verify) : "handshake");
        ERR_clear_error();
        mail_link_close(link);
        return -7;
    }
    link.tls = true;
    return 0;
}

int mail_link_read(MailLink& link, char* buffer, int capacity, int waitMs) {
    const long long deadline = NowMs() + waitMs;
    for (;;) {
        if (!link.tls) {
            const ssize_t got = recv(link.socket, buffer, capacity, 0);
            if (got >= 0)
                return static_cast<int>(got);
            if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
                return -1;
            if (!Wait(link.socket, POLLIN, deadline))
                return -2;
            continue;
        }
        // Reading comes before waiting: OpenSSL may already hold bytes that a poll on the socket
        // would not show.
        const int got = SSL_read(link.ssl, buffer, capacity);
        if (got > 0)
            return got;
        const int error = SSL_get_error(link.ssl, got);
        if (error != SSL_ERROR_WANT_READ && error != SSL_ERROR_WANT_WRITE) {
            ERR_clear_error();
            return error == SSL_ERROR_ZERO_RETURN ? 0 : -1;
        }
        if (!WaitForTls(link, got, deadline))
            return -2;
    }
}

bool mail_link_write(MailLink& link, const std::string& text) {
    const long long deadline = NowMs() + kMailServerWaitMs;
    for (size_t sent = 0; sent < text.size();) {
        const int size = static_cast<int>(text.size() - sent);
        if (link.tls) {
            // After a wait the same bytes are offered again, since sent has not moved; OpenSSL
            // demands this of a repeated SSL_write.
            const int result = SSL_write(link.ssl, text.data() + sent, size);
            if (result > 0)
                sent += result;
            else if (!WaitForTls(link, result, deadline))
                return false;
            continue;
        }
        // MSG_NOSIGNAL turns a connection closed by the server into an error return instead of a
        // SIGPIPE.
        const ssize_t result = send(link.socket, text.data() + sent, size, MSG_NOSIGNAL);
        if (result >= 0)
            sent += result;
        else if ((errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) ||
                 !Wait(link.socket, POLLOUT, deadline))
            return false;
    }
    return true;
}

// Works on a link at any stage, and the reset fields make a second call do nothing: a failed
// handshake has already closed the link when the caller closes it again.
void mail_link_close(MailLink& link) {
    if (link.ssl != nullptr) {
        if (link.tls)
            SSL_shutdown(link.ssl);
        SSL_free(link.ssl);
    }
    if (link.context != nullptr)
        SSL_CTX_free(link.context);
    if (link.socket >= 0)
        close(link.socket);
    link.ssl = nullptr;
    link.context = nullptr;
    link.socket = -1;
    link.tls = false;
}

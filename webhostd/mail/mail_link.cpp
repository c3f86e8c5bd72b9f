#include "mail/mail_link.h"

#include <netdb.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

#include "console/log.h"
#include "console/settings.h"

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
    link.host = std::string(server).substr(0, std::string(server).find(':'));
    struct addrinfo hints = {};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    struct addrinfo* addresses = nullptr;
    if (link.host.empty() || getaddrinfo(link.host.c_str(), nullptr, &hints, &addresses) != 0)
        return -4;
    struct sockaddr_in address;
    memcpy(&address, addresses->ai_addr, sizeof(address));
    freeaddrinfo(addresses);
    address.sin_port = htons(port);
    link.socket = ::socket(AF_INET, SOCK_STREAM, 0);
    if (link.socket < 0)
        return -5;
    http_log(eLOG_MAIL, "sendMail: connect to %s:%ld\r\n", link.host.c_str(), static_cast<long>(port));
    if (connect(link.socket, reinterpret_cast<struct sockaddr*>(&address), sizeof(address)) != 0) {
        mail_link_close(link);
        return -6;
    }
    return 0;
}

// The name the certificate must carry is the server's; it also goes out as the server name.
int mail_link_start_tls(MailLink& link) {
    SSL_set_hostflags(link.ssl, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
    if (SSL_set1_host(link.ssl, link.host.c_str()) != 1 ||
        SSL_set_tlsext_host_name(link.ssl, link.host.c_str()) != 1 ||
        SSL_set_fd(link.ssl, link.socket) != 1 || SSL_connect(link.ssl) != 1) {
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
    if (waitMs >= 0 && !(link.tls && SSL_pending(link.ssl) > 0)) {
        struct pollfd p = {link.socket, POLLIN, 0};
        if (poll(&p, 1, waitMs) <= 0)
            return -2;
    }
    if (!link.tls) {
        const ssize_t got = recv(link.socket, buffer, capacity, 0);
        return got < 0 ? -1 : static_cast<int>(got);
    }
    const int got = SSL_read(link.ssl, buffer, capacity);
    if (got > 0)
        return got;
    const int error = SSL_get_error(link.ssl, got);
    ERR_clear_error();
    return error == SSL_ERROR_ZERO_RETURN ? 0 : -1;
}

bool mail_link_write(MailLink& link, const std::string& text) {
    if (link.tls)
        return SSL_write(link.ssl, text.data(), static_cast<int>(text.size())) ==
               static_cast<int>(text.size());
    return send(link.socket, text.data(), text.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(text.size());
}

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

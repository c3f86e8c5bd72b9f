#pragma once
// Addresses of link connectors, the connect "path" of the port map.
//
// Network (UDP and TCP): role "/" [client IPv4 "/"] server IPv4 ":" port
//   role    the text before the first "/"; exactly "server" is the listening side, anything
//           else the connecting side (client).
//   server  the text between the last "/" and the last ":", with the decimal port after the
//           last ":": where the server listens (on that address only) and where the client
//           connects or sends.
//   client  the text between the first and the last "/", when there is one: the only host a
//           server accepts, and the local address a client sends from. A server needs it.
//   Both ends of a link can use the same text but for the role:
//   "server/10.0.0.2/10.0.0.1:7000" on 10.0.0.1, "client/10.0.0.2/10.0.0.1:7000" on 10.0.0.2.
//
// Serial: role "/" one separator character, device path, ":" line rate
//   e.g. "client/:/dev/ttymxc2:460800"; the device's short name is the path from its last "/"
//   on ("/ttymxc2"), which names the connector's semaphores.
#include <netinet/in.h>

constexpr int LINK_MAX_ADDRESS = 256;

struct LinkNetAddress_t {
    int m_nServer;                 // 1: listening side
    struct sockaddr_in m_sServer;  // where the server listens
    int m_nHasClient;              // 1: m_sClient holds the configured client host
    struct in_addr m_sClient;
};

struct LinkSerialAddress_t {
    int m_nServer;
    int m_nRate;
    char m_acDevice[LINK_MAX_ADDRESS];
    char m_acShortName[LINK_MAX_ADDRESS];
};

// 0, or -1 when the text is not of the form above (no "/" or ":", an address that is not a
// dotted IPv4 address, a port outside 1..65535).
int LINK_ParseNetAddress(const char* text, LinkNetAddress_t* address);
// 0, or -1 when the text has no "/" or ":" or no device path.
int LINK_ParseSerialAddress(const char* text, LinkSerialAddress_t* address);
// "a.b.c.d" of an IPv4 address, for messages; `text` holds at least 16 characters.
const char* LINK_AddressText(const struct in_addr& address, char* text, int size);

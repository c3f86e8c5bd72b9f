/*
 * Runs tables of address texts through the network and serial parsers and compares the parsed
 * fields with the expected ones. Further lists hold malformed texts that must give -1. Addresses
 * are compared as dotted text, so a failure shows them in readable form.
 */
#include "link/link_address.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <string>

namespace {

std::string Text(const struct in_addr& address) {
    char acText[INET_ADDRSTRLEN];
    // The return type copies the characters into a string before the local buffer goes away.
    return LINK_AddressText(address, acText, sizeof(acText));
}

}  // namespace

TEST(LinkAddress, NetworkAddressesNameRoleServerAndClient) {
    struct Case {
        const char* pcText;
        int nServer;
        const char* pcServer;
        int nPort;
        const char* pcClient;  // null: none given
    };
    const Case cases[] = {
        {"client/10.0.0.2:7000", 0, "10.0.0.2", 7000, nullptr},
        {"server/10.0.0.2/10.0.0.1:7000", 1, "10.0.0.1", 7000, "10.0.0.2"},
        {"client/10.0.0.2/10.0.0.1:7000", 0, "10.0.0.1", 7000, "10.0.0.2"},
        {"server/0.0.0.0:7000", 1, "0.0.0.0", 7000, nullptr},
        // Only the exact role "server" listens.
        {"Server/127.0.0.1:1", 0, "127.0.0.1", 1, nullptr},
        {"servers/127.0.0.1:65535", 0, "127.0.0.1", 65535, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pcText);
        LinkNetAddress_t address;
        // ASSERT rather than EXPECT, because after a refusal the struct is unfilled and the checks
        // below would read garbage.
        ASSERT_EQ(0, LINK_ParseNetAddress(c.pcText, &address));
        EXPECT_EQ(c.nServer, address.m_nServer);
        EXPECT_EQ(c.pcServer, Text(address.m_sServer.sin_addr));
        EXPECT_EQ(c.nPort, ntohs(address.m_sServer.sin_port));
        EXPECT_EQ(c.pcClient != nullptr ? 1 : 0, address.m_nHasClient);
        if (c.pcClient != nullptr) {
            EXPECT_EQ(c.pcClient, Text(address.m_sClient));
        }
    }
}

TEST(LinkAddress, RefusesNetworkAddressesThatNameNoHostOrPort) {
    // In order: no slash, no colon, an octet above 255, port 0, a port above 65535, a host name,
    // an empty server, a client that is no address, no port digits, and empty text.
    for (const char* text : {"client10.0.0.2:7000", "client/10.0.0.2", "client/10.0.0.256:7000",
                             "client/10.0.0.2:0", "client/10.0.0.2:70000", "client/robot:7000",
                             "server/:7000", "server/x/10.0.0.1:7000", "client/10.0.0.2:", ""}) {
        SCOPED_TRACE(text);
        LinkNetAddress_t address;
        EXPECT_EQ(-1, LINK_ParseNetAddress(text, &address));
    }
    EXPECT_EQ(-1, LINK_ParseNetAddress(nullptr, nullptr));
}

TEST(LinkAddress, SerialAddressesNameDeviceRateAndShortName) {
    struct Case {
        const char* pcText;
        int nServer;
        const char* pcDevice;
        int nRate;
        const char* pcShortName;
    };
    // The last case uses "-" as the separator and a device without any slash, so its short name is
    // the whole device.
    const Case cases[] = {
        // The robot's main-board line.
        {"client/:/dev/ttymxc2:460800", 0, "/dev/ttymxc2", 460800, "/ttymxc2"},
        {"server/:/dev/ttyS1:115200", 1, "/dev/ttyS1", 115200, "/ttyS1"},
        {"client/-ttyUSB0:57600", 0, "ttyUSB0", 57600, "ttyUSB0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pcText);
        LinkSerialAddress_t address;
        ASSERT_EQ(0, LINK_ParseSerialAddress(c.pcText, &address));
        EXPECT_EQ(c.nServer, address.m_nServer);
        EXPECT_STREQ(c.pcDevice, address.m_acDevice);
        EXPECT_EQ(c.nRate, address.m_nRate);
        EXPECT_STREQ(c.pcShortName, address.m_acShortName);
    }
    // In the first text the only colon is the separator, in the second no device follows it, and
    // the others lack a colon.
    for (const char* text : {"client/:/dev/ttyS1", "client/:", "client/", "client", ""}) {
        SCOPED_TRACE(text);
        LinkSerialAddress_t address;
        EXPECT_EQ(-1, LINK_ParseSerialAddress(text, &address));
    }
}

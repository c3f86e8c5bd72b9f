/*
 * Owns the one global set of mail settings and fills it from the configuration file. A load
 * empties the set, copies the known keys in, derives the ports from the server texts and last
 * adjusts the poll timer. Texts are heap copies that belong to the set, and null means not set.
 */
#include <strings.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "console/key_file.h"
#include "mail/mail.h"

MailConfig g_oMailConfig = {};

namespace {

struct TextKey {
    const char* key;
    // A pointer to member lets one loop clear or fill every text setting; a new text key needs
    // only a row in the table.
    char* MailConfig::*field;
};

const TextKey kTextKeys[] = {
    {"RECEIVER", &MailConfig::receivers}, {"GATEWAY", &MailConfig::gateway},
    {"USER", &MailConfig::user},          {"PASS", &MailConfig::password},
    {"P3SERVER", &MailConfig::p3Server},  {"P3USER", &MailConfig::p3User},
    {"P3PASS", &MailConfig::p3Password},  {"P3SIGN", &MailConfig::p3Sign},
    {"P3FROM", &MailConfig::p3From},
};

bool IsYes(const char* value) {
    return strcasecmp(value, "YES") == 0;
}

unsigned short PortAfterColon(const char* text) {
    const char* colon = text != nullptr ? strchr(text, ':') : nullptr;
    // atoi stops at the first character that is no digit: "host:587#STARTTLS" gives 587. Without a
    // colon the result is 0.
    return colon != nullptr ? static_cast<unsigned short>(atoi(colon + 1)) : 0;
}

}  // namespace

void mail_derive_ports() {
    MailConfig& c = g_oMailConfig;
    c.smtpPort = PortAfterColon(c.gateway);
    const char* colon = c.gateway != nullptr ? strchr(c.gateway, ':') : nullptr;
    // The mark is searched only behind the colon, so a gateway without a port leaves STARTTLS off.
    const char* hash = colon != nullptr ? strchr(colon, '#') : nullptr;
    c.startTls = hash != nullptr && strcasecmp(hash + 1, "STARTTLS") == 0;
    c.pop3Port = PortAfterColon(c.p3Server);
}

void mail_clear_config() {
    for (const TextKey& entry : kTextKeys) {
        free(g_oMailConfig.*entry.field);
        // The null keeps a second clearing from freeing the same text twice.
        g_oMailConfig.*entry.field = nullptr;
    }
    g_oMailConfig.sendLog = false;
    g_oMailConfig.p3Enable = false;
    g_oMailConfig.p3Cycle = 0;
    g_oMailConfig.smtpPort = 0;
    g_oMailConfig.startTls = false;
    g_oMailConfig.pop3Port = 0;
}

void mail_load_config() {
    // Read before the clearing sets it to 0; otherwise every load with a period would look like a
    // change and restart the timer.
    const int previousCycle = g_oMailConfig.p3Cycle;
    mail_clear_config();
    http_read_key_file("/usr/data/htdocs/mail.cfg", [](const char* key, const char* value) {
        if (strcmp(key, "SENDLOG") == 0)
            g_oMailConfig.sendLog = IsYes(value);
        else if (strcmp(key, "P3ENABLE") == 0)
            g_oMailConfig.p3Enable = IsYes(value);
        else if (strcmp(key, "P3CYCLE") == 0)
            g_oMailConfig.p3Cycle = atoi(value);
        for (const TextKey& entry : kTextKeys) {
            if (strcmp(key, entry.key) == 0) {
                // When a key occurs twice the last line wins, and the earlier copy is released
                // here.
                free(g_oMailConfig.*entry.field);
                g_oMailConfig.*entry.field = strdup(value);
            }
        }
    });
    mail_derive_ports();
    mail_poll_reschedule(previousCycle);
}

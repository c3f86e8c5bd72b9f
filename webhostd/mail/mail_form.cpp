/*
 * Takes the mail page's query into the global settings, then saves them or tries them out.
 * mail_form empties the settings, fills them from the fields, brings back saved passwords where
 * the server is unchanged and derives the ports before it acts. SAVE writes the file and adjusts
 * the poll timer; RECV reads the mailbox, and any other action sends a test mail, both with the
 * values of the form and under a CMailTurn.
 */
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "console/key_file.h"
#include "mail/mail.h"
#include "mail/mail_client.h"
#include "osal/host.h"

namespace {

struct FormKey {
    const char* field;
    char* MailConfig::*setting;
};

const FormKey kTexts[] = {{"RECEIVER", &MailConfig::receivers}, {"GATEWAY", &MailConfig::gateway},
                          {"USER", &MailConfig::user},          {"PASS", &MailConfig::password},
                          {"P3SERVER", &MailConfig::p3Server},  {"P3USER", &MailConfig::p3User},
                          {"P3PASS", &MailConfig::p3Password},  {"P3SIGN", &MailConfig::p3Sign},
                          {"P3FROM", &MailConfig::p3From}};

std::string Text(const char* value) {
    return value != nullptr ? value : "";
}

void Set(char*& setting, const std::string& value) {
    // The setting owns its text, so the old copy is freed before the new one is stored. An empty
    // value becomes null, the same form that mail_clear_config leaves.
    free(setting);
    setting = value.empty() ? nullptr : strdup(value.c_str());
}

std::string Replaced(std::string text, const std::string& what, const std::string& with) {
    // The search resumes behind the inserted text, so a replacement is not itself replaced:
    // "%2626" becomes "&26".
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
        text.replace(at, what.size(), with);
    return text;
}

// A saved password goes only to the server it was saved for: a form that names another server must
// give the password again.
void KeepSavedPassword(char*& password, const char* passwordKey, const char* serverKey,
                       const char* formServer) {
    // Both values come from the file because mail_form has already emptied the settings in memory.
    std::string saved, server;
    http_read_key_file("/usr/data/htdocs/mail.cfg", [&](const char* key, const char* value) {
        if (strcmp(key, passwordKey) == 0)
            saved = value;
        else if (strcmp(key, serverKey) == 0)
            server = value;
    });
    // A null password means that the form left it out or empty. The whole server text is compared,
    // port included: going from "host:465" to "host:587" also asks for the password again.
    if (password == nullptr && Text(formServer) == server)
        Set(password, saved);
}

bool Save() {
    char acPath[PATH_MAX];
    if (HOST_ResolvePath("/usr/data/htdocs/mail.cfg", acPath, sizeof(acPath)) == nullptr)
        return false;
    const int fd = open(acPath, O_WRONLY | O_CREAT | O_TRUNC, 0600);
    FILE* file = fd >= 0 ? fdopen(fd, "w") : nullptr;
    if (file == nullptr) {
        // When fdopen fails the descriptor is still ours to close; after success fclose closes it
        // with the stream.
        if (fd >= 0)
            close(fd);
        return false;
    }
    // The mode given to open counts only for a newly created file; this sets it on an existing one
    // too, as the file holds the passwords.
    fchmod(fd, 0600);
    const MailConfig& c = g_oMailConfig;
    auto line = [&](const char* key, const char* value) {
        // Unset values get no line, so the next load leaves them null.
        if (value != nullptr && *value != '\0')
            fprintf(file, "%s=%s\r\n", key, value);
    };
    line("RECEIVER", c.receivers);
    line("GATEWAY", c.gateway);
    line("USER", c.user);
    line("PASS", c.password);
    fprintf(file, "SENDLOG=%s\r\n", c.sendLog ? "yes" : "no");
    line("P3SERVER", c.p3Server);
    line("P3USER", c.p3User);
    line("P3PASS", c.p3Password);
    line("P3SIGN", c.p3Sign);
    line("P3FROM", c.p3From);
    fprintf(file, "P3ENABLE=%s\r\nP3CYCLE=%d\r\n", c.p3Enable ? "yes" : "no", c.p3Cycle);
    // fclose writes out what is still buffered, so an error of that write shows only in its
    // result.
    return fclose(file) == 0;
}

// Test and receive run a dialogue whose waits serve the event loop: one started meanwhile (another
// press of the button) is refused instead of interleaving with it.
void RunAction(const char* name, int (*action)()) {
    CMailTurn turn;
    if (!turn.Taken()) {
        mail_log(1, "%s : busy with another mail, try again", name);
        return;
    }
    const int result = action();
    mail_log(1, "%s : rc = %d  (%s)", name, result, mail_result_text(result));
}

int SendTest() {
    return mail_send_all("webhostd control-center : Testmail", "successful\r\n");
}

}  // namespace

void mail_form(const char* query) {
    MailConfig& c = g_oMailConfig;
    // Must be taken before the clearing, which sets the period to 0; both the rescheduling and the
    // unsaved actions need the old value.
    const int previousCycle = c.p3Cycle;
    mail_clear_config();
    std::string action;
    const std::string text = Text(query);
    // The position one past the end marks the last part as done: for "A=1" begin goes from 0 to 4,
    // beyond size 3. An empty query makes one pass with an empty part, which is skipped.
    for (size_t begin = 0; begin <= text.size();) {
        const size_t end = text.find('&', begin);
        // Split first and decoded after, so an encoded "&" stays within its value: "PASS=a%26b"
        // gives "a&b".
        const std::string part = Replaced(text.substr(begin, end - begin), "%26", "&");
        begin = end == std::string::npos ? text.size() + 1 : end + 1;
        // Only the first "=" separates, so a value may contain more of them. A field without a
        // value is passed over and its setting stays cleared.
        const size_t equals = part.find('=');
        if (equals == std::string::npos || equals + 1 == part.size())
            continue;
        const std::string name = part.substr(0, equals), value = part.substr(equals + 1);
        for (const FormKey& key : kTexts) {
            if (name == key.field)
                Set(c.*key.setting, value);
        }
        if (name == "SLENABLE")
            c.sendLog = strcasecmp(value.c_str(), "YES") == 0;
        else if (name == "P3ENABLE")
            c.p3Enable = strcasecmp(value.c_str(), "YES") == 0;
        else if (name == "P3CYCLE")
            c.p3Cycle = atoi(value.c_str());
        else if (name == "ACTION")
            action = value;
    }
    // Has to come after the loop, when the form's servers are known, and before Save, which
    // truncates the file the old passwords are read from.
    KeepSavedPassword(c.password, "PASS", "GATEWAY", c.gateway);
    KeepSavedPassword(c.p3Password, "P3PASS", "P3SERVER", c.p3Server);
    // Polling needs a positive period, so without one it is switched off before the settings are
    // saved.
    if (c.p3Cycle <= 0)
        c.p3Enable = false;
    mail_derive_ports();
    if (strcasecmp(action.c_str(), "SAVE") == 0) {
        mail_clear_response();
        if (!Save())
            mail_log(1, "save : mail.cfg could not be written");
        mail_poll_reschedule(previousCycle);
        return;
    }
    // Only a saved poll period is in force.
    c.p3Cycle = previousCycle;
    if (strcasecmp(action.c_str(), "RECV") == 0)
        RunAction("read mails", mail_pop3_check);
    else
        RunAction("send test", SendTest);
}

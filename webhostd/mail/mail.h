#pragma once
// Mail settings ("/usr/data/htdocs/mail.cfg") and the operation log. Sending notices and reading
// command mails come with the mail client; until then nothing is mailed.

struct MailConfig {
    char* receivers;
    char* gateway;
    char* user;
    char* password;
    bool sendLog;
    char* p3Server;
    char* p3User;
    char* p3Password;
    char* p3Sign;
    bool p3Enable;
    int p3Cycle;
    unsigned short smtpPort;
    bool startTls;
    unsigned short pop3Port;
};

extern MailConfig g_oMailConfig;

void mail_clear_config();
void mail_load_config();
// The last mail result line (${MAIL:RESPONSE}), never null.
const char* mail_response();

// Appends one line to the operation log; with `response` it also becomes the last result line.
void mail_log(int response, const char* format, ...) __attribute__((format(printf, 2, 3)));
const char* mail_operation_log();
// Every ROBOT_STATE the robot reports.
void mail_robot_state(const char* state);

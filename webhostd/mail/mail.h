#pragma once
// Mail settings ("/usr/data/htdocs/mail.cfg"), the operation log and the notice that mails it when
// a cleaning run has ended. Reading command mails is not built yet.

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
// SMTP port and STARTTLS from GATEWAY, POP3 port from P3SERVER.
void mail_derive_ports();
// The last mail result line (${MAIL:RESPONSE}), never null.
const char* mail_response();

// Appends one line to the operation log; with `response` it also becomes the last result line.
void mail_log(int response, const char* format, ...) __attribute__((format(printf, 2, 3)));
const char* mail_operation_log();
void mail_clear_operation_log();
void mail_clear_response();
// Every ROBOT_STATE the robot reports; a run's end mails the operation log.
void mail_robot_state(const char* state);
// Code of the last reported state (0 before the first).
int mail_state_code();
// The mail page's form: the query decoded except for "%26".
void mail_form(const char* query);

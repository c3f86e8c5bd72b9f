#pragma once
// Mail settings ("/usr/data/htdocs/mail.cfg"), the operation log, the notice that mails it when a
// cleaning run has ended, and the command mails read from the POP3 mailbox.
#include <cstddef>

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
    // The addresses (separated by ",") whose command mails are carried out; none: no command is.
    char* p3From;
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
// Drops the first `length` bytes of the operation log: those that have been mailed.
void mail_drop_operation_log(size_t length);
void mail_clear_response();
// Every ROBOT_STATE the robot reports; a run's end mails the operation log.
void mail_robot_state(const char* state);
// Mails `body` to every receiver with the subject "<robot's nickname>: <topic>"; a result code.
int mail_send_notice(const char* topic, const char* body);
// Code of the last reported state (0 before the first).
int mail_state_code();
// The mail page's form: the query decoded except for "%26".
void mail_form(const char* query);

// The poll timer after the settings changed: started anew when the poll period differs from
// `previousCycle`, or when polling is on and no poll is pending.
void mail_poll_reschedule(int previousCycle);
// A mail whose Subject line carries the signature, with its From line (or ""): logged, and from an
// allowed sender a START command starts cleaning and is answered by mail.
void mail_command_mail(const char* subject, const char* from);

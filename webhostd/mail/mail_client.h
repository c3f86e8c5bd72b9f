#pragma once
// The mail clients: one mail through the SMTP server (implicit TLS or STARTTLS), the command mails
// of the POP3 mailbox (implicit TLS), results as codes with their texts, and the base64 coding of
// the login dialogue.

// Result codes: 0 success, negative values name the step that failed (mail_result_text).
const char* mail_result_text(int code);

// Sends one mail to one receiver with the settings of "mail.cfg"; a result code.
int sendMail(const char* subject, const char* body, const char* receiver);
// Sends the mail to every address of the receivers setting, in order, until one fails.
int mail_send_all(const char* subject, const char* body);
// Reads the mailbox: every mail whose Subject carries the signature goes to mail_command_mail and
// is deleted, the others stay. A result code.
int mail_pop3_check();

// 1, or 0 when the text (4 characters per started 3 bytes and the terminator) does not fit.
int mail_b64_encode(const unsigned char* data, int length, char* output, int capacity);
// The byte count, or -1 when it does not fit; characters outside the alphabet are skipped and
// decoding stops after a group with padding.
int mail_b64_decode(const char* text, unsigned char* output, int capacity);

// Held by a mail operation that the form or a timer started. The waits of its dialogue serve the
// event loop, which must not start a second one meanwhile: `Taken()` tells the latecomer.
class CMailTurn {
public:
    CMailTurn() : m_bTaken(!s_bBusy) { s_bBusy = true; }
    ~CMailTurn() {
        if (m_bTaken)
            s_bBusy = false;
    }
    CMailTurn(const CMailTurn&) = delete;
    CMailTurn& operator=(const CMailTurn&) = delete;
    bool Taken() const { return m_bTaken; }

private:
    static inline bool s_bBusy = false;
    bool m_bTaken;
};

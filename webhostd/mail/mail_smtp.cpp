/*
 * Sends one mail per receiver by an SMTP dialogue that moves from step to step as the server's
 * answers come in. mail_send_all splits the receiver list and calls sendMail, which copies the
 * sender's settings, opens the link and runs a CSmtpDialogue on it. The dialogue alternates
 * between reading an answer and acting on it: a positive result means go on, zero or less ends it.
 * TLS is set up before the greeting or, with STARTTLS, after a first EHLO; in both cases AUTH is
 * sent only after the handshake.
 */
#include <strings.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "console/log.h"
#include "console/settings.h"
#include "mail/mail.h"
#include "mail/mail_client.h"
#include "mail/mail_link.h"

namespace {

constexpr int kAnswerLimit = 3070;
constexpr int kB64Capacity = 512;
constexpr int kMoreWaitMs = 100;
constexpr unsigned short kSmtpsPort = 465;

enum SmtpStep {
    eGREETING = 1,
    eEHLO = 2,
    eAUTH = 3,
    eMAIL_FROM = 4,
    eRCPT = 5,
    eDATA = 7,
    eSENT = 8,
    eQUIT = 9,
    eEHLO_PLAIN = 15,
    eSTARTTLS = 16
};

// Indexed by the negated result code, so an entry added or removed in the middle shifts the texts
// of the codes behind it.
const char* const kResultTexts[] = {"successful",
                                    "err: invalid config",
                                    "err: init ssl-lib",
                                    "err: set ssl options",
                                    "err: resolve hostname",
                                    "err: create socket",
                                    "err: connect smtp/pop server",
                                    "err: setup ssl on socket",
                                    "err: read from smtp server",
                                    "err: answer too long",
                                    "err: received code 5xx",
                                    "err: decode auth request",
                                    "err: encode user string",
                                    "err: encode pass string",
                                    "err: unknown auth",
                                    "err: initial +OK expected",
                                    "err: user +OK expected",
                                    "err: pass +OK expected",
                                    "err: list +OK expected",
                                    "err: retr +OK expected",
                                    "err: dele +OK expected",
                                    "err: too many mails"};

bool Begins(const std::string& text, const char* head) {
    return text.compare(0, strlen(head), head) == 0;
}

// What the dialogue needs of the settings, copied: the form may change them while it waits.
struct Sender {
    std::string address;
    std::string login;
    std::string domain;
    std::string password;
};

// An empty result stands for a failed encoding, and the callers end the dialogue on it. The length
// is passed along because the text for PLAIN contains zero bytes.
std::string Base64(const std::string& text) {
    char acOut[kB64Capacity];
    if (mail_b64_encode(reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()),
                        acOut, sizeof(acOut)) == 0)
        return "";
    return acOut;
}

// "AUTH PLAIN" only where the server offers PLAIN and not LOGIN on its first AUTH line.
bool WantsPlain(const std::string& answer) {
    // AUTH counts only behind "250-" or "250 ", which takes four characters before it. So
    // "250-AUTH PLAIN" gives true, "250-AUTH LOGIN PLAIN" gives false, and the AUTH inside
    // "250-XAUTH" is passed over.
    for (size_t at = answer.find("AUTH"); at != std::string::npos; at = answer.find("AUTH", at + 1)) {
        if (at < 4 || answer.compare(at - 4, 3, "250") != 0 ||
            (answer[at - 1] != '-' && answer[at - 1] != ' '))
            continue;
        const std::string line = answer.substr(at, answer.find('\n', at) - at);
        return line.find("PLAIN") != std::string::npos && line.find("LOGIN") == std::string::npos;
    }
    return false;
}

// A line of the mail text that begins with "." is sent with one more, so that it cannot end the text.
std::string DotStuffed(const char* body) {
    std::string text;
    // The text ".a\n.b" becomes "..a\n..b", and "a.b" stays as it is. The test for the first
    // character comes first because pc[-1] would lie before the text there.
    for (const char* pc = body; *pc != '\0'; ++pc) {
        if (*pc == '.' && (pc == body || pc[-1] == '\n'))
            text += '.';
        text += *pc;
    }
    return text;
}

// Holds references to the link and the sender, so both must outlive it; receiver, subject and body
// are copied. One object serves one mail, since m_iStep is not set back.
class CSmtpDialogue {
public:
    CSmtpDialogue(MailLink& link, const Sender& sender, const char* receiver)
        : m_oLink(link), m_oSender(sender), m_strReceiver(receiver) {}

    int Run(const char* subject, const char* body, bool startTls) {
        m_strSubject = subject;
        m_strBody = body;
        m_bStartTls = startTls;
        for (;;) {
            std::string answer;
            const int read = ReadAnswer(answer);
            if (read != 1)
                return read;
            // Refusals are caught here, before the step sees the answer, so the steps below handle
            // no 5xx answers themselves.
            if (Begins(answer, "5")) {
                http_log(eLOG_MAIL, "sendMail: request not accepted [%d] (%s)\r\n", m_iStep, answer.c_str());
                return -10;
            }
            const int result = Answer(answer);
            if (result <= 0)
                return result;
        }
    }

private:
    // 1 with a complete answer, else the result of the dialogue.
    int ReadAnswer(std::string& answer) {
        char acBlock[1024];
        // An answer may have several lines, and its end is told by silence: the first bytes may
        // take 30 seconds, then 100 ms without more complete it. Only -2 counts as silence; a
        // close or a failure does not.
        for (int wait = kMailServerWaitMs;; wait = kMoreWaitMs) {
            const int got = mail_link_read(m_oLink, acBlock, m_oLink.tls ? sizeof(acBlock) : 1, wait);
            if (got == -2 && !answer.empty())
                return 1;
            // Only once the server has taken the mail text may the connection end without an error.
            if (got <= 0)
                return m_iStep >= eQUIT ? 0 : -8;
            answer.append(acBlock, got);
            if (static_cast<int>(answer.size()) > kAnswerLimit)
                return m_iStep >= eQUIT ? 0 : -9;
        }
    }

    bool Send(const std::string& text) { return mail_link_write(m_oLink, text); }

    // 1 to go on, else the result.
    int Answer(const std::string& answer) {
        switch (m_iStep) {
            case eGREETING:
                if (Begins(answer, "2") || Begins(answer, "+OK")) {
                    Send("EHLO " + m_oSender.domain + "\r\n");
                    m_iStep = m_bStartTls ? eEHLO_PLAIN : eEHLO;
                }
                return 1;
            case eEHLO:
                if (Begins(answer, "2")) {
                    if (!WantsPlain(answer)) {
                        Send("AUTH LOGIN\r\n");
                    } else {
                        // PLAIN takes the identity to act as, the login and the password, parted
                        // by zero bytes. std::string(1, '\0') is needed because a "\0" literal
                        // would append nothing.
                        const std::string plain =
                            Base64(m_oSender.login + std::string(1, '\0') + m_oSender.login +
                                   std::string(1, '\0') + m_oSender.password);
                        if (plain.empty()) {
                            printf("err:6\n");
                            return -1;
                        }
                        Send("AUTH PLAIN " + plain + "\r\n");
                    }
                    m_iStep = eAUTH;
                }
                return 1;
            case eAUTH:
                return AuthAnswer(answer);
            case eMAIL_FROM:
                return Next(answer, "2", "RCPT TO:<" + m_strReceiver + ">\r\n", eRCPT);
            case eRCPT:
                return Next(answer, "2", "DATA\r\n", eDATA);
            case eDATA:
                if (Begins(answer, "2") || Begins(answer, "3")) {
                    // Headers, empty line, text and the line with a single dot go out in one
                    // write; the server answers the text only after that dot.
                    Send("From: " + m_oSender.address + "\r\nTo: " + m_strReceiver + "\r\nSubject: " +
                         m_strSubject + "\r\n\r\n" + DotStuffed(m_strBody.c_str()) + "\r\n.\r\n");
                    m_iStep = eSENT;
                }
                return 1;
            case eSENT:
                return Next(answer, "2", "QUIT\r\n", eQUIT);
            case eQUIT:
                return 0;
            case eEHLO_PLAIN:
                if (answer.find("250-STARTTLS") == std::string::npos &&
                    answer.find("250 STARTTLS") == std::string::npos) {
                    http_log(eLOG_MAIL, "sendMail: STARTTLS not in EHLO answer:\r\n%s", answer.c_str());
                    return -15;
                }
                Send("STARTTLS\r\n");
                m_iStep = eSTARTTLS;
                return 1;
            case eSTARTTLS:
                if (!Begins(answer, "2")) {
                    http_log(eLOG_MAIL, "sendMail: STARTTLS not accepted:\r\n%s", answer.c_str());
                    return -16;
                }
                if (mail_link_start_tls(m_oLink) != 0)
                    return -7;
                // The server forgets what it was told before the handshake, so EHLO is repeated,
                // and the AUTH line it gives over TLS is the one that counts.
                Send("EHLO " + m_oSender.domain + "\r\n");
                m_iStep = eEHLO;
                return 1;
            default:
                return 1;
        }
    }

    // An answer that does not begin as wanted leaves the step as it is, and Run reads on; if
    // nothing more comes, the dialogue ends with -8.
    int Next(const std::string& answer, const char* wanted, const std::string& command, SmtpStep next) {
        if (Begins(answer, wanted)) {
            Send(command);
            m_iStep = next;
        }
        return 1;
    }

    // LOGIN asks by Base64 prompts. Each is answered by what it says and not by its place in the
    // order, and the step stays eAUTH until a 2xx answer. PLAIN has sent login and password at
    // once, so no prompt for them is expected.
    int AuthAnswer(const std::string& answer) {
        if (Begins(answer, "334 ")) {
            unsigned char acPrompt[kB64Capacity];
            // Takes the text between "334 " and the line break: with the break at index 16 that is
            // 16 - 4 = 12 characters. Without a break the count stays huge and substr takes the
            // rest.
            const std::string text = answer.substr(4, answer.find_first_of("\r\n", 4) - 4);
            const int length = mail_b64_decode(text.c_str(), acPrompt, sizeof(acPrompt) - 1);
            if (length < 0)
                return -11;
            const std::string prompt(reinterpret_cast<char*>(acPrompt), length);
            // "Username:" in most servers, "User Name" in some.
            if (strncasecmp(prompt.c_str(), "Username", 8) == 0 ||
                strncasecmp(prompt.c_str(), "User Name", 9) == 0) {
                const std::string login = Base64(m_oSender.login);
                if (login.empty())
                    return -12;
                Send(login + "\r\n");
            } else if (strncasecmp(prompt.c_str(), "Password", 8) == 0) {
                const std::string password = Base64(m_oSender.password);
                if (password.empty())
                    return -13;
                Send(password + "\r\n");
            } else {
                http_log(eLOG_MAIL, "sendMail: unknown request (%s)\r\n", prompt.c_str());
            }
            return 1;
        }
        if (Begins(answer, "2")) {
            Send("MAIL FROM:<" + m_oSender.address + ">\r\n");
            m_iStep = eMAIL_FROM;
            return 1;
        }
        http_log(eLOG_MAIL, "sendMail: unknown auth-response :%s\r\n", answer.c_str());
        return -14;
    }

    MailLink& m_oLink;
    const Sender& m_oSender;
    std::string m_strReceiver;
    std::string m_strSubject;
    std::string m_strBody;
    bool m_bStartTls = false;
    int m_iStep = eGREETING;
};

// The setting is "address,login", or an address that is also the login: "name@host,joe" gives
// address name@host, login joe and domain host. A setting of 128 characters or more, or an address
// without "@", is refused. User and password must not be null, which sendMail checks first.
bool ReadSender(Sender& sender) {
    const std::string setting = g_oMailConfig.user;
    if (setting.size() >= 128)
        return false;
    const size_t comma = setting.find(',');
    sender.address = setting.substr(0, comma);
    sender.login = comma == std::string::npos ? sender.address : setting.substr(comma + 1);
    const size_t at = sender.address.find('@');
    if (at == std::string::npos)
        return false;
    sender.domain = sender.address.substr(at + 1);
    sender.password = g_oMailConfig.password;
    return true;
}

}  // namespace

const char* mail_result_text(int code) {
    // Code -6 gives entry 6; 1 and -22 lie outside the 22 entries and give "?".
    return code <= 0 && -code < static_cast<int>(sizeof(kResultTexts) / sizeof(kResultTexts[0]))
               ? kResultTexts[-code]
               : "?";
}

int sendMail(const char* subject, const char* body, const char* receiver) {
    const MailConfig& c = g_oMailConfig;
    if (receiver == nullptr || *receiver == '\0' || c.gateway == nullptr || c.user == nullptr ||
        c.password == nullptr)
        return -1;
    http_log(eLOG_MAIL, "sendMail: try send to %s\r\n", receiver);
    Sender sender;
    if (!ReadSender(sender))
        return -1;
    http_log(eLOG_MAIL, "sendMail: create cts & ssl\r\n");
    MailLink link;
    // Copied before the connect, whose waits may let the setting change. Both uses below must
    // agree, or the handshake would be done twice or not at all.
    const bool startTls = c.startTls;
    int result = mail_link_open(link, c.gateway, c.smtpPort != 0 ? c.smtpPort : kSmtpsPort);
    if (result == 0 && !startTls) {
        http_log(eLOG_MAIL, "sendMail: setup ssl on connection\r\n");
        result = mail_link_start_tls(link);
    }
    if (result == 0) {
        http_log(eLOG_MAIL, "sendMail: connected\r\n");
        result = CSmtpDialogue(link, sender, receiver).Run(subject, body, startTls);
    }
    mail_link_close(link);
    return result;
}

// Receivers are served in their order, and the first failure stops the rest; its code is the
// result.
int mail_send_all(const char* subject, const char* body) {
    // Copies: the texts may change while an earlier receiver's dialogue serves the event loop.
    const std::string receivers = g_oMailConfig.receivers != nullptr ? g_oMailConfig.receivers : "";
    const std::string subjectText = subject, bodyText = body;
    if (receivers.find('@') == std::string::npos)
        return -1;
    int result = 0;
    // For "a@h,b@h" begin goes 0, 4, 8, and 8 is past the size of 7, which ends the loop.
    for (size_t begin = 0; begin <= receivers.size() && result == 0;) {
        const size_t comma = receivers.find(',', begin);
        const std::string address = receivers.substr(begin, comma - begin);
        result = sendMail(subjectText.c_str(), bodyText.c_str(), address.c_str());
        begin = comma == std::string::npos ? receivers.size() + 1 : comma + 1;
    }
    return result;
}

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>

#include "console/log.h"
#include "console/settings.h"
#include "mail/mail.h"
#include "mail/mail_client.h"
#include "mail/mail_link.h"
#include "rd2/rd2.h"

namespace {

constexpr int kLineCapacity = 4096;
// Messages read in one poll: a fuller mailbox is read from its newest end, so that a command mail
// that came last is still found.
constexpr size_t kMaxMessages = 99;
constexpr int kServeAfterLineMs = 10;
constexpr unsigned short kPop3sPort = 995;

enum Pop3State {
    eGREETING = 1,
    eUSER = 2,
    ePASS = 3,
    eLIST = 4,
    eLIST_LINES = 5,
    eRETR = 6,
    eMESSAGE = 7,
    eDELE = 8,
    eQUIT = 99
};

// What the dialogue needs of the settings, copied: the form may change them while it waits.
struct Pop3Settings {
    std::string server;
    std::string user;
    std::string password;
    std::string sign;
    unsigned short port;
};

bool IsEnd(const std::string& line) {
    return line == ".\r\n" || line == ".\n";
}

bool Begins(const std::string& line, const char* head) {
    return line.compare(0, strlen(head), head) == 0;
}

class CPop3Dialogue {
public:
    CPop3Dialogue(MailLink& link, const Pop3Settings& settings) : m_oLink(link), m_oSettings(settings) {}

    int Run() {
        for (;;) {
            std::string line;
            if (!ReadLine(line))
                return ReadFailed();
            rd2_run_for(kServeAfterLineMs);
            const int result = Handle(line);
            if (result <= 0)
                return result;
        }
    }

private:
    // A line up to its line feed (cut at the buffer's size); false when the server closed, failed
    // or said nothing for too long.
    bool ReadLine(std::string& line) {
        for (;;) {
            const size_t feed = m_strPending.find('\n');
            if (feed != std::string::npos) {
                line = m_strPending.substr(0, std::min<size_t>(feed + 1, kLineCapacity - 1));
                m_strPending.erase(0, feed + 1);
                if (!m_bCutting)
                    return true;
                m_bCutting = false;  // the rest of a line that was cut
                continue;
            }
            // A line longer than the buffer: its head is the line, the rest is dropped as it comes.
            if (m_strPending.size() >= static_cast<size_t>(kLineCapacity)) {
                const bool head = !m_bCutting;
                line = m_strPending.substr(0, kLineCapacity - 1);
                m_strPending.clear();
                m_bCutting = true;
                if (head)
                    return true;
            }
            char acBlock[1024];
            const int got = mail_link_read(m_oLink, acBlock, sizeof(acBlock), kMailServerWaitMs);
            if (got <= 0)
                return false;
            m_strPending.append(acBlock, got);
        }
    }

    // Only the server's answer to QUIT makes its deletions take effect: a dialogue cut before it
    // fails with the code of the answer that did not come.
    int ReadFailed() const {
        static const struct {
            Pop3State state;
            int result;
        } kFailures[] = {{eGREETING, -15},   {eUSER, -16}, {ePASS, -17},    {eLIST, -18},
                         {eLIST_LINES, -18}, {eRETR, -19}, {eMESSAGE, -19}, {eDELE, -20}};
        for (const auto& failure : kFailures) {
            if (failure.state == m_eState)
                return failure.result;
        }
        return m_bDeleted ? -20 : Ended();
    }

    int Ended() const { return m_bTooMany ? -21 : 0; }

    bool Send(const std::string& command) { return mail_link_write(m_oLink, command); }

    // 1 to go on, else the result.
    int Handle(const std::string& line) {
        switch (m_eState) {
            case eGREETING:
                return Expect(line, -15, "USER " + m_oSettings.user + "\r\n", eUSER);
            case eUSER:
                return Expect(line, -16, "PASS " + m_oSettings.password + "\r\n", ePASS);
            case ePASS:
                return Expect(line, -17, "LIST\r\n", eLIST);
            case eLIST:
                return Expect(line, -18, "", eLIST_LINES);
            case eLIST_LINES:
                if (IsEnd(line))
                    return NextMessage();
                AddNumber(line);
                return 1;
            case eRETR:
                if (!Begins(line, "+OK"))
                    return -19;
                m_bHeader = true;
                m_bSubjectSeen = false;
                m_strSubject.clear();
                m_strFrom.clear();
                m_eState = eMESSAGE;
                return 1;
            case eMESSAGE:
                if (IsEnd(line))
                    return EndOfMessage();
                MessageLine(line);
                return 1;
            case eDELE:
                if (!Begins(line, "+OK"))
                    return -20;
                m_bDeleted = true;
                return NextMessage();
            case eQUIT:
                return Begins(line, "+OK") || !m_bDeleted ? Ended() : -20;
        }
        return 1;
    }

    int Expect(const std::string& line, int failure, const std::string& command, Pop3State next) {
        if (!Begins(line, "+OK"))
            return failure;
        if (!command.empty() && !Send(command))
            return ReadFailed();
        m_eState = next;
        return 1;
    }

    void AddNumber(const std::string& line) {
        const int number = atoi(line.substr(0, line.find(' ')).c_str());
        if (number <= 0)
            return;
        m_dequeNumbers.push_back(number);
        if (m_dequeNumbers.size() > kMaxMessages) {
            m_dequeNumbers.pop_front();
            m_bTooMany = true;
        }
    }

    // The Subject and From lines of the header only: a "From:" line in the text names nobody.
    void MessageLine(const std::string& line) {
        if (line == "\r\n" || line == "\n") {
            m_bHeader = false;
            return;
        }
        if (!m_bHeader)
            return;
        if (!m_bSubjectSeen && !m_oSettings.sign.empty() && Begins(line, "Subject:")) {
            m_bSubjectSeen = true;
            if (line.find(m_oSettings.sign) != std::string::npos)
                m_strSubject = line;
        } else if (m_strFrom.empty() && Begins(line, "From:")) {
            m_strFrom = line;
        }
    }

    int EndOfMessage() {
        const bool command = !m_strSubject.empty();
        if (command)
            mail_command_mail(m_strSubject.c_str(), m_strFrom.c_str());
        if (!command)
            return NextMessage();
        if (!Send("DELE " + std::to_string(m_dequeNumbers.front()) + "\r\n"))
            return ReadFailed();
        m_eState = eDELE;
        return 1;
    }

    // RETR of the next message in the order of the list, or QUIT after the last one.
    int NextMessage() {
        if (m_eState == eMESSAGE || m_eState == eDELE)
            m_dequeNumbers.pop_front();
        const bool more = !m_dequeNumbers.empty();
        if (!Send(more ? "RETR " + std::to_string(m_dequeNumbers.front()) + "\r\n" : std::string("QUIT\r\n")))
            return ReadFailed();
        m_eState = more ? eRETR : eQUIT;
        return 1;
    }

    MailLink& m_oLink;
    const Pop3Settings& m_oSettings;
    Pop3State m_eState = eGREETING;
    std::string m_strPending;
    bool m_bCutting = false;
    std::deque<int> m_dequeNumbers;
    bool m_bTooMany = false;
    bool m_bDeleted = false;
    bool m_bHeader = false;
    bool m_bSubjectSeen = false;
    std::string m_strSubject;
    std::string m_strFrom;
};

bool Set(const char* text) {
    return text != nullptr && *text != '\0';
}

// A line break in a setting would add commands of its own to the dialogue.
bool OneLine(const std::string& text) {
    return text.find_first_of("\r\n") == std::string::npos;
}

}  // namespace

int mail_pop3_check() {
    const MailConfig& c = g_oMailConfig;
    if (!Set(c.p3Sign) || !Set(c.p3Server) || !Set(c.p3User) || !Set(c.p3Password))
        return -1;
    const Pop3Settings settings = {c.p3Server, c.p3User, c.p3Password, c.p3Sign,
                                   c.pop3Port != 0 ? c.pop3Port : kPop3sPort};
    if (!OneLine(settings.user) || !OneLine(settings.password))
        return -1;
    MailLink link;
    int result = mail_link_open(link, settings.server.c_str(), settings.port);
    if (result == 0)
        result = mail_link_start_tls(link);
    if (result == 0)
        result = CPop3Dialogue(link, settings).Run();
    mail_link_close(link);
    return result;
}

#pragma once
// Test helpers of the black-box and jig message tests: the next frame of a service's mailbox,
// wrapped for reading through the message classes' accessors, and captured diagnostics.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "message/service_message.h"
#include "osal/debug.h"
#include "support/port_map_fixture.h"

namespace catalog_test {

using Bytes = std::vector<unsigned char>;

// One received frame; empty when none came within the time-out.
class CReceivedRequest {
public:
    explicit CReceivedRequest(const char* service, int timeoutMs = 0)
        : m_vecFrame(test_support::ReceiveFrame(service, timeoutMs)) {
        if (m_vecFrame.empty())
            return;
        m_poMessage = std::make_unique<AServiceMessage>(reinterpret_cast<signed char*>(m_vecFrame.data()),
                                                        static_cast<int>(m_vecFrame.size()));
    }

    bool IsEmpty() const { return m_poMessage == nullptr; }
    // Valid only while this object lives.
    AServiceMessage* Message() { return m_poMessage.get(); }
    size_t FrameSize() const { return m_vecFrame.size(); }
    // The bytes after the body head, as the frame carried them.
    Bytes Payload() const {
        const size_t nOffset = static_cast<size_t>(FRAME_PAYLOAD_OFFSET);
        return m_vecFrame.size() <= nOffset ? Bytes() : Bytes(m_vecFrame.begin() + nOffset, m_vecFrame.end());
    }

private:
    Bytes m_vecFrame;
    std::unique_ptr<AServiceMessage> m_poMessage;
};

// Runs `body` at debug level `level` and returns what it printed.
inline std::string CaptureOutput(int level, const std::function<void()>& body) {
    const int nSaved = debug_level;
    DEBG_SetLevel(level);
    fflush(stdout);
    testing::internal::CaptureStdout();
    body();
    fflush(stdout);
    std::string strOutput = testing::internal::GetCapturedStdout();
    DEBG_SetLevel(nSaved);
    return strOutput;
}

}  // namespace catalog_test

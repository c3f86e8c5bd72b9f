/*
 * Turns what the framework delivers to a service into log lines that tests match by their
 * beginning. Initialization opens the log the later hooks write to, and two parameters make a hook
 * report failure or end the process.
 */
#include "supervisor/recording_service.h"

#include <unistd.h>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "message/framework_message.h"
#include "message/service_message.h"
#include "osal/debug.h"
#include "outside/received_payload.h"
#include "registry/class_entry.h"

REGISTER_CLASS_FOR_NAME(IService, CRecordingService);

namespace {

constexpr int kShownWords = 4;

// The payload's first words as numbers and its printable characters as text.
std::string Describe(const signed char* payload, int length) {
    std::string words;
    // Stops at four words or the last whole one: 10 bytes give the words at offsets 0 and 4, and
    // the last two bytes can show up only as text.
    for (int i = 0; i + 4 <= length && i < 4 * kShownWords; i += 4) {
        int32_t word = 0;
        std::memcpy(&word, payload + i, sizeof(word));
        words += " " + std::to_string(word);
    }
    std::string text;
    // Unprintable bytes after text shrink to one space and leading ones vanish: C, M, 0, 0, T
    // becomes "CM T", while eight zero bytes give no text.
    for (int i = 0; i < length; ++i) {
        const unsigned char c = static_cast<unsigned char>(payload[i]);
        if (std::isprint(c))
            text += static_cast<char>(c);
        else if (!text.empty() && text.back() != ' ')
            text += ' ';
    }
    return (words.empty() ? "" : " words" + words) + (text.empty() ? "" : " text " + text);
}

}  // namespace

int CRecordingService::OnReceive(AServiceMessage* message) {
    // The base class runs first, so the level logged below is the one in force after the frame.
    const int result = AService::OnReceive(message);
    if (message->GetMessageFrameworkType() == eMSGTYPE_FRAME_SET_DEBUGLEVEL)
        m_oLog.WriteLine("debuglevel %d", debug_level);
    return result;
}

int CRecordingService::OnInitialize() {
    m_oLog.Open(CSimLogFile::PathForService(GetName()));
    m_oLog.WriteLine("initialize");
    // Presence alone counts: even the value 0 makes this fail.
    return GetParameterValue("FAIL_INITIALIZE") != nullptr ? -1 : 0;
}

int CRecordingService::OnStart() {
    m_oLog.WriteLine("start");
    return 0;
}

int CRecordingService::OnStop() {
    m_oLog.WriteLine("stop");
    const char* exitCode = GetParameterValue("EXIT_CODE_ON_STOP");
    if (exitCode != nullptr) {
        // _exit does not flush stdio buffers, so they are written out before it.
        fflush(nullptr);
        _exit(atoi(exitCode));
    }
    return 0;
}

int CRecordingService::OnReset() {
    m_oLog.WriteLine("reset");
    return 0;
}

int CRecordingService::OnFinalize() {
    m_oLog.WriteLine("final");
    return 0;
}

int CRecordingService::OnMessage(AServiceMessage* message) {
    m_oLog.WriteLine("message 0x%X param %d length %d%s", message->GetMessageType(),
                     message->GetMessageParam(), message->GetMessagePayloadLength(),
                     Describe(message->GetPayload(), ReceivedPayloadLength(message)).c_str());
    return 0;
}

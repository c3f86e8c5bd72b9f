/*
 * Connects the sensor packets to the key decoder, the pattern matcher and the published events.
 * OnInitialize reads the parameters and builds the helpers, OnStart subscribes to the sensor data,
 * and from then on OnMessage passes each packet through the decoder and then the patterns before
 * publishing any event that is not empty. OnFinalize takes the helpers down again, after which
 * arriving messages are ignored.
 */
#include "Input/input_manager_service.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Input/input_key_decoder.h"
#include "Input/input_patterns.h"
#include "catalog/das_service_message.h"
#include "catalog/input_manager_service_message.h"
#include "library/script_runner.h"
#include "osal/debug.h"
#include "registry/class_entry.h"

REGISTER_CLASS_FOR_NAME(IService, CInputManagerService);

namespace {

// Repeats of a held key are printed only every tenth count.
constexpr int kPrintEveryCount = 10;

// Counts 10, 20 and so on are printed. This affects the log only; the repeats in between are still
// published.
bool QuietRepeat(uint8_t kind, uint16_t count) {
    return kind == eINPUTKIND_LONG_REPEAT && count % kPrintEveryCount != 0;
}

}  // namespace

// Constructor and destructor are defined here because the unique_ptr members need the complete
// types, which the header only declares.
CInputManagerService::CInputManagerService() = default;

CInputManagerService::~CInputManagerService() {
    // Harmless after an earlier OnFinalize, since resetting an empty pointer does nothing.
    OnFinalize();
}

int CInputManagerService::ReadCount(const char* name, int defaultValue) {
    const char* pcValue = GetParameterValue(name);
    const long nValue = pcValue != nullptr ? strtol(pcValue, nullptr, 10) : 0;
    // Text without a number parses as 0 and so also gets the default. The lower limit of 1 matters
    // to the decoder, which divides by the repeat step.
    return nValue >= 1 && nValue <= 0x7FFFFFFF ? static_cast<int>(nValue) : defaultValue;
}

int CInputManagerService::ReadCode(const char* format, int index) {
    char acName[32];
    snprintf(acName, sizeof(acName), format, index);
    const char* pcValue = GetParameterValue(acName);
    if (pcValue == nullptr)
        return -1;
    char* pcEnd = nullptr;
    const long nValue = strtol(pcValue, &pcEnd, 10);
    // The end pointer tells a real 0 from text without digits: "0" gives 0, while "abc" gives -1,
    // as do a missing parameter and values above 65535.
    return pcEnd != pcValue && nValue >= 0 && nValue <= 0xFFFF ? static_cast<int>(nValue) : -1;
}

void CInputManagerService::ReadPatterns() {
    char acName[32];
    for (int i = 0; i < CInputPatterns::PATTERNS; ++i) {
        snprintf(acName, sizeof(acName), "RPATTERN_DEF%d", i);
        const char* pcRemote = GetParameterValue(acName);
        snprintf(acName, sizeof(acName), "RPARAM_SCRIPT%d", i);
        const char* pcScript = GetParameterValue(acName);
        m_poPatterns->SetRemotePattern(i, pcRemote, ReadCode("RPARAM_CODE%d", i), pcScript);
        // Only an installation with command lines gets the worker that runs them.
        if (pcScript != nullptr && pcScript[0] != '\0' && m_poScripts == nullptr)
            m_poScripts = std::make_unique<CScriptRunner>("/InputScript");
        snprintf(acName, sizeof(acName), "TPATTERN_DEF%d", i);
        m_poPatterns->SetTouchPattern(i, GetParameterValue(acName), ReadCode("TPARAM_CODE%d", i));
    }
}

int CInputManagerService::OnInitialize() {
    const char* pcName = GetName();
    m_poDASMessage = std::make_unique<CDataAccessServiceMessage>(pcName, "/DAS");
    m_poInputMessage = std::make_unique<CInputManagerServiceMessage>(pcName, "/Event");
    // The struct's own initial values serve as fallbacks, so a default is changed there and not
    // here.
    InputCounts_t stCounts;
    stCounts.nStosMargin = ReadCount("REMOCON_STOS_MARGIN_COUNT", stCounts.nStosMargin);
    stCounts.nDownLongCheck = ReadCount("REMOCON_DOWNLONG_CHECK_COUNT", stCounts.nDownLongCheck);
    stCounts.nTouchClickCheck = ReadCount("TOUCH_CLICK_CHECK_COUNT", stCounts.nTouchClickCheck);
    stCounts.nTouchUpCheck = ReadCount("TOUCH_UP_CHECK_COUNT", stCounts.nTouchUpCheck);
    stCounts.nDownLongCount = ReadCount("INPUT_DOWNLONG_COUNT", stCounts.nDownLongCount);
    m_poDecoder = std::make_unique<CInputKeyDecoder>(stCounts);
    m_poPatterns = std::make_unique<CInputPatterns>();
    // Needs m_poPatterns to exist already, and may create the script runner.
    ReadPatterns();
    // Settling starts over with initialisation only; a stop followed by a start does not repeat
    // it.
    m_nStartupPackets = 0;
    return 0;
}

int CInputManagerService::OnStart() {
    if (m_poDASMessage != nullptr)
        m_poDASMessage->Subscribe(GetName(), "Sensor", 0, 0, 0);
    return 0;
}

// Decoder state stays as it is, so a press interrupted by a stop resumes its count after the next
// start.
int CInputManagerService::OnStop() {
    if (m_poDASMessage != nullptr)
        m_poDASMessage->Unsubscribe(GetName(), "Sensor", 0, 0, 0);
    return 0;
}

int CInputManagerService::OnFinalize() {
    // The runner waits for a command still running before the service's objects go.
    m_poScripts.reset();
    m_poPatterns.reset();
    m_poDecoder.reset();
    m_poInputMessage.reset();
    m_poDASMessage.reset();
    return 0;
}

int CInputManagerService::OnMessage(AServiceMessage* message) {
    // The decoder stands for the other helpers here, as they are created and dropped along with
    // it.
    if (message == nullptr || message->GetMessageType() != eDASSERVICE_PUBLISH_SENSORDATA ||
        m_poDecoder == nullptr)
        return 0;
    CDataAccessServiceMessage oPacket(message);
    // A payload shorter than the record would be read past its end; a longer one is accepted.
    if (message->GetMessagePayloadLength() < static_cast<int>(sizeof(SensorData_t)) ||
        oPacket.DasGetSensorData() == nullptr)
        return 0;
    // These packets never reach the decoder, so its hold counts and guard average begin with
    // packet 151.
    if (m_nStartupPackets < STARTUP_PACKETS) {
        ++m_nStartupPackets;
        return 0;
    }
    InputManagerServiceMessageUserData_t stEvent = m_poDecoder->Step(*oPacket.DasGetSensorData());
    // Runs on empty events as well, because idle packets clear the stored keys after a recognised
    // pattern. The runner is null when no command line is configured.
    m_poPatterns->Check(&stEvent, m_poScripts.get());
    uint32_t anHalf[2];
    // Views the 8-byte event as two words, so one test covers all fields. An event with a key but
    // no kind, or a kind but no key, still counts as something to publish.
    memcpy(anHalf, &stEvent, sizeof(anHalf));
    if (anHalf[0] == 0 && anHalf[1] == 0)
        return 0;
    // One quiet repeat is enough to drop the line, even if the other half of the event holds a
    // click.
    if (!QuietRepeat(stEvent.m_nRemoteKind, stEvent.m_nRemoteCount) &&
        !QuietRepeat(stEvent.m_nTouchKind, stEvent.m_nTouchCount))
        DEBG_Print(eDEBG_INFO, "Input Manager Send Publish Message = %08x %08x\n", anHalf[0], anHalf[1]);
    return m_poInputMessage->InputManagerPublishUserInput(&stEvent);
}

/*
 * Builds a small voice data set in memory, writes it to a temporary folder and opens it as the
 * engine's data set; units must be added before Write or Open to be included.
 */
#include "hsyn_synthesis_testdata.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "hsyn_synthesis_engine.h"

Unit_Data TestUnit(char left, char right, int16_t leftLen, int16_t rightLen, uint8_t pitch) {
    Unit_Data u;
    std::memset(&u, 0, sizeof u);
    u.cdur[0] = leftLen;
    u.cdur[1] = rightLen;
    u.cpit[0] = u.cpit[1] = pitch;
    u.lrph[0] = u.lrph[1] = u.lrph2[0] = u.lrph2[1] = '#';
    u.stype = 1;
    (void)left;
    (void)right;
    return u;
}

int TestDiphone(char left, char right) {
    // Row-major pair index; the casts keep letters non-negative where plain char is signed.
    return ptbl[static_cast<uint8_t>(left)] * TTS_NUM_PHONES + ptbl[static_cast<uint8_t>(right)];
}

TestVoice::TestVoice() : m_dir(m_oFolder.Path() + "/") {
    m_set.cep.assign(TTS_TRI_TABLE_BYTES, 1);
    m_set.pit.assign(TTS_TRI_TABLE_BYTES, 1);
}

// The folder goes after the set is closed: members are destroyed after the body.
TestVoice::~TestVoice() {
    TtsCloseDataSet();
}

int TestVoice::Add(const Unit_Data& u, char left, char right) {
    VoiceUnit unit{TestDiphone(left, right), u, {}};
    // Durations 700 and 500 give 1200 / 320 + 2 = 5 frames, or 85 bytes, as many as PlayUnit reads
    // for the unit.
    unit.frames.assign(17 * ((u.cdur[0] + u.cdur[1]) / 320 + 2), 0);
    m_set.units.push_back(unit);
    return static_cast<int>(m_set.units.size()) - 1;
}

bool TestVoice::Write() {
    std::string error;
    return WriteVoiceDataSet(m_dir, m_set, &error);
}

bool TestVoice::Open() {
    return Write() && TtsOpenDataSet(m_dir.c_str()) == 0;
}

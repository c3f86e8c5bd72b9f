#pragma once
// A small unit database written by a test into a temporary folder, removed afterwards.
#include <string>

#include "testing/temp_folder.h"
#include "voice_dataset_writer.h"

Unit_Data TestUnit(char left, char right, int16_t leftLen, int16_t rightLen, uint8_t pitch);
int TestDiphone(char left, char right);

class TestVoice {
public:
    TestVoice();
    ~TestVoice();
    TestVoice(const TestVoice&) = delete;
    TestVoice& operator=(const TestVoice&) = delete;

    // Adds a unit with zero frames of the length its record needs; returns its number.
    int Add(const Unit_Data& u, char left, char right);
    // Writes the set; the folder path ends with a separator.
    bool Write();
    // Writes and opens the set as the engine's data set.
    bool Open();
    std::string File(const char* name) const { return m_dir + name; }
    const std::string& Dir() const { return m_dir; }

    VoiceDataSet m_set;

private:
    test_support::CTempFolder m_oFolder{"ttsvoice"};
    std::string m_dir;  // the folder with a separator at its end
};

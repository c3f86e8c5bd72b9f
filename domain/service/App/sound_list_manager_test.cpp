/*
 * Runs the prompt catalogue against real files under the test root and reads back what it asked
 * "/Playback" to play. A test first writes a sound set and registers its prompts as parameters of
 * a stub "/App" service, then calls Bind, after which the catalogue is expected to know its set
 * and variants. Play calls leave frames in the "/Playback" mailbox, and Played drains them for
 * comparison. The catalogue is a singleton, so TearDown releases it to keep the mute flag, the
 * extra flag and the chosen set out of the next test.
 */
#include "App/sound_list_manager.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "App/sound_set_test_support.h"
#include "config/parameter_list.h"
#include "service/aservice.h"
#include "support/port_map_fixture.h"
#include "support/received_frame.h"

namespace {

// Both ends of the playback request are declared on the one node "/T", so the test can send as
// "/App" and read the mailbox of "/Playback" itself.
const char kPortMap[] = R"(<QVRP>
  <nodeTable><node name="/T" id="1"/></nodeTable>
  <serviceTable>
    <service name="/App" class="CTestApp" node="/T" id="13" mail_size="512" mailbox_size="65536"/>
    <service name="/Playback" class="CTestPlayback" node="/T" id="24" mail_size="512" mailbox_size="65536"/>
  </serviceTable>
  <topicTable/>
</QVRP>)";

// Stands in for the application: the catalogue needs its name and parameters, not its message
// handling, so OnMessage just returns 0.
class CAppStub : public AService {
public:
    int OnMessage(AServiceMessage*) override { return 0; }
};

struct Played_t {
    std::string strPath;
    int nParam;
};

class SoundListManagerTest : public test_support::MailboxTest {
protected:
    static void SetUpTestSuite() { test_support::BuildPortMap(kPortMap, "/T"); }

    // The "/usr" folder under the test root is removed first, since a link or set left by an
    // earlier test would change which set the catalogue selects.
    void SetUp() override {
        test_support::MailboxTest::SetUp();
        std::filesystem::remove_all(app_test::HostPath("/usr"));
        m_oService.SetName("/App");
        m_oService.SetParameterList(&m_oParameters);
    }
    // The catalogue holds a pointer to m_oService, so it is released here, before the fixture's
    // members are destroyed.
    void TearDown() override {
        CSoundListManager::RelaseInstance();
        test_support::MailboxTest::TearDown();
    }
    void Add(const app_test::Parameters& parameters) {
        for (const auto& p : parameters)
            m_oParameters.AddParameter(p.first.c_str(), p.second.c_str());
    }
    CSoundListManager* Bind() {
        CSoundListManager* poSounds = CSoundListManager::GetInstance();
        poSounds->SetService(&m_oService);
        return poSounds;
    }
    // Reads until an empty frame comes back, which empties the mailbox. A second call therefore
    // returns just what was sent since the first.
    static std::vector<Played_t> Played() {
        std::vector<Played_t> played;
        for (;;) {
            test_support::ReceivedFrame_t frame = test_support::ReceiveMessage("/Playback", 0);
            if (frame.vecFrame.empty())
                return played;
            EXPECT_EQ(frame.nId, 0xA06);
            // The payload is taken as zero-terminated text, so the path ends at its first zero
            // byte.
            played.push_back({reinterpret_cast<const char*>(frame.vecPayload.data()), frame.nParam});
        }
    }
    // Gives the text stored in the link without following it, so it can be compared with a host
    // path even if the target were missing.
    static std::string LinkTarget() {
        return std::filesystem::read_symlink(app_test::HostPath("/usr/SNDDATA")).string();
    }

    CParameterList m_oParameters;
    CAppStub m_oService;
};

TEST_F(SoundListManagerTest, MissingLinkFallsBackToTheFirstSetAndPromptsPlayByName) {
    Add(app_test::WriteSoundSet(0, {"SND_SYSTEM_DDING", "SND_MODE_ZZ"}, 3000));
    CSoundListManager* poSounds = Bind();
    EXPECT_EQ(poSounds->GetSelectedSoundList(), 0);
    EXPECT_EQ(LinkTarget(), app_test::HostPath("/usr/SNDDATA0"));
    EXPECT_EQ(poSounds->GetSoundLengthMS(SND_MODE_ZZ, 0), 3000);  // 96,000 bytes
    EXPECT_STREQ(poSounds->GetSoundFilePath(SND_MODE_ZZ), "/usr/SNDDATA/SND_MODE_ZZ.snd");
    EXPECT_EQ(poSounds->PlaySound(SND_MODE_ZZ, eSOUND_PLAY_MAIN, 4), 0);
    // SND_MODE_SB was not in the names given to WriteSoundSet, so nothing may reach the mailbox
    // for it; the size check below would show a second frame.
    EXPECT_EQ(poSounds->PlaySound(SND_MODE_SB, eSOUND_PLAY_MAIN, 0), -1);  // no parameter: silent
    const std::vector<Played_t> played = Played();
    ASSERT_EQ(played.size(), 1u);
    EXPECT_EQ(played[0].strPath, "/usr/SNDDATA/SND_MODE_ZZ.snd");
    EXPECT_EQ(played[0].nParam, 1);  // the playback request carries 1 for any non-zero parameter
    // Muted: the ordinary prompt is refused, the emergency prompt plays.
    poSounds->SetMute(1);
    EXPECT_EQ(poSounds->PlaySound(SND_MODE_ZZ, eSOUND_PLAY_MAIN, 0), -1);
    EXPECT_EQ(poSounds->PlayEmergencySound(SND_MODE_ZZ, 0), 0);
    // The first Played call emptied the mailbox, so this one frame is the emergency prompt.
    EXPECT_EQ(Played().size(), 1u);
}

TEST_F(SoundListManagerTest, VariantsAreChosenByOptionOrWhenTheMainFileIsMissing) {
    Add(app_test::WriteSoundSet(0, {"SND_MODE_SB"}));
    app_test::WriteTone("/usr/SNDDATA0/EXTRA/SND_MODE_SB_0.snd", 10);
    app_test::WriteTone("/usr/SNDDATA0/EXTRA/SND_MODE_SB_1.snd", 10);
    app_test::WriteTone("/usr/SNDDATA0/EXTRA/SND_MODE_SB_3.snd", 10);  // after a gap: not counted
    app_test::WriteTone("/usr/SNDDATA0/EXTRA/SND_MODE_ZZ_0.snd", 10);
    m_oParameters.AddParameter("SND_MODE_ZZ", "/usr/SNDDATA/SND_MODE_ZZ.snd");  // main file missing
    CSoundListManager* poSounds = Bind();
    // Variants are counted from _0 up to the first missing number: files 0, 1 and 3 give 2.
    EXPECT_EQ(poSounds->GetVariantByte(SND_MODE_SB), 2);
    // One variant with the main file missing: 0x80 | 1 = 0x81.
    EXPECT_EQ(poSounds->GetVariantByte(SND_MODE_ZZ), 0x81);
    EXPECT_EQ(poSounds->GetVariantByte(SND_MODE_SPOT), 0);
    poSounds->PlaySound(SND_MODE_SB, eSOUND_PLAY_MAIN, 0);
    poSounds->PlaySound(SND_MODE_SB, eSOUND_PLAY_EXTRA, 0);
    // With this flag set, even a request for the main file is answered with a variant, as
    // played[2] checks.
    poSounds->SetExtraSoundPlay(1);
    poSounds->PlaySound(SND_MODE_SB, eSOUND_PLAY_MAIN, 0);
    poSounds->PlaySound(SND_MODE_ZZ, eSOUND_PLAY_MAIN, 0);
    const std::vector<Played_t> played = Played();
    ASSERT_EQ(played.size(), 4u);
    EXPECT_EQ(played[0].strPath, "/usr/SNDDATA/SND_MODE_SB.snd");
    // Either variant may be picked, so the test accepts both names instead of a fixed one.
    const std::set<std::string> variants = {"/usr/SNDDATA/EXTRA/SND_MODE_SB_0.snd",
                                            "/usr/SNDDATA/EXTRA/SND_MODE_SB_1.snd"};
    EXPECT_EQ(variants.count(played[1].strPath), 1u) << played[1].strPath;
    EXPECT_EQ(variants.count(played[2].strPath), 1u) << played[2].strPath;
    EXPECT_EQ(played[3].strPath, "/usr/SNDDATA/EXTRA/SND_MODE_ZZ_0.snd");
}

TEST_F(SoundListManagerTest, NumberStringsPlayDigitByDigit) {
    Add(app_test::WriteSoundSet(0, {"SND_NUM_1", "SND_NUM_2", "SND_NUM_5", "SND_NUM_DOT"}));
    CSoundListManager* poSounds = Bind();
    EXPECT_EQ(poSounds->PlayNumberString("12.5", 18), 0);
    const std::vector<Played_t> played = Played();
    ASSERT_EQ(played.size(), 4u);
    const char* const expected[] = {"SND_NUM_1", "SND_NUM_2", "SND_NUM_DOT", "SND_NUM_5"};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(played[i].strPath, std::string("/usr/SNDDATA/") + expected[i] + ".snd");
        EXPECT_EQ(played[i].nParam, 1);  // 18 - i, carried as non-zero
    }
    EXPECT_EQ(poSounds->PlayNumberString("1a", 5), -2);
    // Three characters exceed the allowed length of 2.
    EXPECT_EQ(poSounds->PlayNumberString("125", 2), -3);
    // Empties the mailbox of whatever the two failing calls may have sent.
    Played();
}

TEST_F(SoundListManagerTest, SetsChangeByTheLinkAndAFailedChangeKeepsTheOldLink) {
    Add(app_test::WriteSoundSet(0, {"SND_MODE_SB"}));
    app_test::WriteSoundSet(1, {"SND_MODE_SB", "SND_MODE_ZZ"});
    // The parameters returned for set 1 are dropped above, so this prompt is registered by hand.
    // Set 0 has no file for it, which makes its variant byte show which set was read: 0 for set 1,
    // 0x80 for set 0.
    m_oParameters.AddParameter("SND_MODE_ZZ", "/usr/SNDDATA/SND_MODE_ZZ.snd");
    ASSERT_EQ(
        symlink(app_test::HostPath("/usr/SNDDATA1").c_str(), app_test::HostPath("/usr/SNDDATA").c_str()), 0);
    CSoundListManager* poSounds = Bind();
    EXPECT_EQ(poSounds->GetSelectedSoundList(), 1);
    EXPECT_EQ(poSounds->GetVariantByte(SND_MODE_ZZ), 0);
    // The next set after the last installed one is the first again.
    EXPECT_EQ(poSounds->ChangeSoundList(0), 0);
    EXPECT_EQ(poSounds->GetSelectedSoundList(), 0);
    EXPECT_EQ(poSounds->GetVariantByte(SND_MODE_ZZ), 0x80);
    // The argument counts sets from one, so 2 selects "/usr/SNDDATA1", while GetSelectedSoundList
    // counts from zero.
    EXPECT_EQ(poSounds->ChangeSoundList(2), 0);
    EXPECT_EQ(LinkTarget(), app_test::HostPath("/usr/SNDDATA1"));
    // A target that is a link itself is refused, and the link stays as it was.
    ASSERT_EQ(symlink("SNDDATA0", app_test::HostPath("/usr/SNDDATA7").c_str()), 0);
    EXPECT_EQ(CSoundListManager::RepointLink("/usr/SNDDATA7", "/usr/SNDDATA"), -2);
    EXPECT_EQ(LinkTarget(), app_test::HostPath("/usr/SNDDATA1"));
    // A link name that is a real folder is not removed.
    std::filesystem::create_directories(app_test::HostPath("/usr/SNDDATAX"));
    EXPECT_EQ(CSoundListManager::RepointLink("/usr/SNDDATA0", "/usr/SNDDATAX"), -4);
    EXPECT_EQ(CSoundListManager::RepointLink("/usr/SNDDATA9", "/usr/SNDDATA"), -1);
}

// The target has 12 + 80 = 92 characters and begins like a real set name. It must be treated as no
// valid set, so the first set is selected and the link is made anew.
TEST_F(SoundListManagerTest, AnOverlongLinkTargetIsNotTakenForASet) {
    Add(app_test::WriteSoundSet(0, {"SND_MODE_SB"}));
    const std::string strLong = "/usr/SNDDATA" + std::string(80, '1');
    ASSERT_EQ(symlink(strLong.c_str(), app_test::HostPath("/usr/SNDDATA").c_str()), 0);
    CSoundListManager* poSounds = Bind();
    EXPECT_EQ(poSounds->GetSelectedSoundList(), 0);
    EXPECT_EQ(LinkTarget(), app_test::HostPath("/usr/SNDDATA0"));
}

}  // namespace

// The factory jig's microphone check through the sound coordinator: "/Sound" and "/Keyword"
// under the real cleanerd, the capture stand-in playing the keyword run's scene (keyword_scene.h,
// the jig's 800 Hz tone on channels 0 and 2). The probe is the jig: it sends 0x1334 to "/Sound"
// while the tone plays and reads the status 0x1333 on "SoundAck". The jig is outside the robot's
// programs and a run of run-sim.sh has no link for it, so the check is shown here.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "catalog/sound_service_message.h"
#include "keyword/keyword_run.h"
#include "keyword/keyword_scene.h"

using namespace keyword_run;

namespace {

constexpr char kPortMapWithSound[] = R"(<QVRP>
  <nodeTable><node name="/T" id="1"/></nodeTable>
  <serviceTable>
    <service name="/collector_T" class="CDebugCollector" node="/T" id="12" mail_size="1024" mailbox_size="16384">
      <parameterFile file="collector.xml"/>
    </service>
    <service name="/Playback" class="CTestProbe" id="24" mail_size="512" mailbox_size="65536"/>
    <service name="/Sound" class="CSoundService" id="25" priority="20" mail_size="12288" mailbox_size="65536">
      <parameterFile file="Sound.xml"/>
    </service>
    <service name="/Keyword" class="CKeywordService" id="26" priority="38" mail_size="2048" mailbox_size="32768">
      <parameterFile file="Keyword.xml"/>
    </service>
    <service name="/VR" class="CTestProbe" id="27" mail_size="2048" mailbox_size="32768"/>
    <service name="/SSL" class="CTestProbe" id="28" mail_size="2048" mailbox_size="32768"/>
    <service name="/LS" class="CTestProbe" id="29" mail_size="12288" mailbox_size="65536"/>
    <service name="/Probe" class="CTestProbe" id="40" mail_size="512" mailbox_size="65536"/>
  </serviceTable>
  <topicTable>
    <topic name="PlaybackState" id="24" publisher="/Playback"/>
    <topic name="Keyword" id="25" publisher="/Keyword"/>
    <topic name="SoundAck" id="26" publisher="/Sound"/>
    <topic name="VRResult" id="27" publisher="/VR"/>
    <topic name="SSLResult" id="28" publisher="/SSL"/>
  </topicTable>
</QVRP>
)";

// The jig's request while the tone plays gives one status on "SoundAck" with the figures of the
// keyword service's check: numpy's band energy of the tone on channels 0 and 2, 0 on the silent
// two. Nothing else is published for it.
TEST(MicCheckRun, TheJigsRequestToTheCoordinatorGivesTheToneFiguresOnSoundAck) {
    CKeywordRun run("mic_check", 2, kPortMapWithSound, {"/collector_T", "/Keyword", "/Sound"});
    run.m_oCleanerd.WriteFile(std::string(CCleanerdRun::ParameterFolder()) + "/Sound.xml",
                              "<QVRP><parameterTable>\n  <parameter name=\"STRESSTEST\" value=\"\"/>\n"
                              "</parameterTable></QVRP>\n");
    std::string error;
    ASSERT_TRUE(run.Start(&error)) << error;
    ASSERT_LE(0, AServiceMessage(kProbe, "/Sound", 0).Subscribe(kProbe, "SoundAck", 0, 0, 0));
    ASSERT_TRUE(run.AwaitSceneFrame(MIC_TONE_AT + RATE / 10));
    ASSERT_EQ(0, CSoundServiceMessage(kProbe, "/Sound").RequestJigCheckMic());
    Publication_t status;
    ASSERT_TRUE(run.Await(eSOUNDSERVICE_PUBLISH_MIC_STATUS, &status)) << run.Output();
    EXPECT_LT(static_cast<int>(run.m_poPcm->WriteIndex()), MIC_TONE_END) << "the check heard the tone only";
    ExpectToneFigures(run, status.anValues);
    for (const Publication_t& publication : run.Receive(1000))
        EXPECT_NE(eSOUNDSERVICE_PUBLISH_MIC_STATUS, publication.nId) << "one status for one request";
    ASSERT_TRUE(run.Finish(&error)) << error;
}

}  // namespace

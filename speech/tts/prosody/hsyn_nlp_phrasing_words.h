// The words the phrasing corrections know, in Johab (written at build time from UTF-8); each
// list ends with a null entry.
#pragma once

using WordList = const char* const*;

// Words that open a clause after an adnominal ending or a topic particle.
extern const char* const g_clauseNouns[];
extern const char* const g_nounsAfterAdnominal[];  // 다음
extern const char* const g_listingWords[];         // 및
extern const char* const g_casesAfterGenitive[];   // 경우
extern const char* const g_togetherWords[];        // 함께, 같이
extern const char* const g_wordsAfterNoun[];       // 역시, 이후

// Words whose analysis is replaced.
extern const char* const g_fixedNouns[];
extern const char* const g_fixedPronouns[];
extern const char* const g_fixedAdverbs[];
extern const char* const g_fixedVerbForms[];
extern const char* const g_fixedBoundNoun[];       // 게
extern const char* const g_fixedBoundStart[];      // 건데
extern const char* const g_fixedPlural[];          // 이들은
extern const char* const g_fixedDeterminer[];      // 모든
extern const char* const g_morphemesBoundNoun[];   // 게, 이
extern const char* const g_morphemesBoundStart[];  // 건, 데
extern const char* const g_morphemesPlural[];      // 이, 들, 은

// Endings and words of the last-tag corrections, in the order of the rules.
extern const char* const g_adverbialEndings[];
extern const char* const g_endingEn[];  // 엔
extern const char* const g_wordUn[];    // 유엔
extern const char* const g_connectiveEndings[];
extern const char* const g_connectiveLastThree[];
extern const char* const g_wordReport[];  // 보고서는
extern const char* const g_endingGe[];    // 게
extern const char* const g_nounSyllables[];
extern const char* const g_endingI[];    // 이
extern const char* const g_endingEun[];  // 은
extern const char* const g_endingRaneun[];
extern const char* const g_adverbEndings[];
extern const char* const g_endingUi[];  // 의
extern const char* const g_endingsNa[];
extern const char* const g_endingDeulEun[];
extern const char* const g_topicLastThree[];
extern const char* const g_endingGedo[];
extern const char* const g_nounEndings[];  // 가지, 등
extern const char* const g_endingNyeon[];  // 년
extern const char* const g_nounStarts[];

// The break-index corrections.
extern const char* const g_endingWoya[];    // 워야
extern const char* const g_endingSu[];      // 수
extern const char* const g_endingYa[];      // 야
extern const char* const g_syllablesNot[];  // 안, 몯
extern const char* const g_syllableMwo[];   // 뭐
extern const char* const g_startsAfterMwo[];
extern const char* const g_connectiveSyllables[];
extern const char* const g_syllableMan[];  // 만
extern const char* const g_numerals[];
extern const char* const g_counters[];

// The pronunciation exceptions by the first two syllables, per new second onset.
extern const char* const g_tenseG[];
extern const char* const g_tenseD[];
extern const char* const g_tenseB[];
extern const char* const g_tenseS[];
extern const char* const g_tenseJ[];
extern const char* const g_plainG[];
extern const char* const g_beforeEnT[];
extern const char* const g_beforeEnS[];
extern const char* const g_beforeEnP[];

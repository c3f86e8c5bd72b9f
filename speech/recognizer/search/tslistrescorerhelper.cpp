#include "search/tslistrescorerhelper.h"

TSListRescorerHelper::TSListRescorerHelper()
    : m_bNetworksBuilt(false),
      m_bMatchDone(false),
      m_nMatches(0),
      m_nRescored(0),
      m_sKeySeparator("::"),
      m_sResultsPrefix("//"),
      m_bEmbedResults(false),
      m_bUserResults(false),
      m_bRawResults(false),
      m_pGml(nullptr),
      m_pSymbolMap(nullptr) {
    // Built without buckets; sized here so that every superword call can look names up.
    m_superWords.resize(32, false);
}

TSListRescorerHelper::~TSListRescorerHelper() {}

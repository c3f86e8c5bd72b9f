/*
 * Loads all that a recognition network needs from one configuration section and the two sections
 * it names, then hands it out piecemeal. The constructor does all the reading; builder makes a
 * new, configured network on each call, and grammar returns the text chosen at load time.
 */
#include "networks/ngrammarsection.h"

#include "base/nerror.h"

NGrammarSection::NGrammarSection(NConfig const& config, NString const& name, bool shareModels)
    : m_name(name), m_fWordPenalty(0.0f), m_fLMScale(1.0f), m_nHistories(0), m_bHasGrammar(false) {
    NConfigSection const& grammar = config.section(name);
    m_models.initialize(config.section(grammar.sOpt(NString("acoustic_models"))), shareModels);
    NConfigSection const& words = config.section(grammar.sOpt(NString("dictionary")));
    m_dictionary.loadPhoneSet(words.sOpt(NString("phoneset_file")));
    m_dictionary.loadDictionary(words.sOpt(NString("dict_file")));
    m_fWordPenalty = grammar.fOpt(NString("wordpenalty"));
    m_fLMScale = grammar.fOpt(NString("lmscale"));
    const int histories = grammar.iOpt(NString("enable_lattice"));
    // A negative setting counts as 0. Cast directly, -1 would become 4294967295 histories.
    m_nHistories = histories < 0 ? 0u : static_cast<unsigned int>(histories);
    m_bHasGrammar = true;
    // The first option present wins, so grammar_string hides both file options. Its text is kept
    // as it stands, while a file name gets a prefix that tells its kind: "a.slf" as grammar_file
    // becomes "SLFFILE: a.slf".
    if (grammar.hasOpt(NString("grammar_string")))
        m_grammar = grammar.sOpt(NString("grammar_string"));
    else if (grammar.hasOpt(NString("grammar_file")))
        m_grammar = NString("SLFFILE: ") + grammar.sOpt(NString("grammar_file"));
    else if (grammar.hasOpt(NString("recnet_file")))
        m_grammar = NString("PCGFILE: ") + grammar.sOpt(NString("recnet_file"));
    else
        m_bHasGrammar = false;
}

std::unique_ptr<TSRecognitionNetwork> NGrammarSection::builder() const {
    std::unique_ptr<TSRecognitionNetwork> network(new TSRecognitionNetwork);
    // The network gets plain pointers to models and a dictionary that this section holds, so keep
    // the section alive while the network is in use.
    network->useAcousticModels(m_models.operator->());
    network->useDictionary(&m_dictionary);
    network->setWordPenalty(m_fWordPenalty);
    network->setLMScale(m_fLMScale);
    network->enableLatticeOutput(m_nHistories);
    return network;
}

NString NGrammarSection::grammar() const {
    if (!m_bHasGrammar)
        Error::chuck("NGrammarSection::grammar() - grammar section %s names no grammar", m_name.pointer());
    return m_grammar;
}

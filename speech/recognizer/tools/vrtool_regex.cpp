// vrtool regex: compiles a grammar into its string network as the compiler builds it (node 0
// the start, node 1 the end, null nodes kept); with a dictionary and phone set also the word
// network's phone network (null nodes expanded first), walked whole. Everything is built before any file is
// written.
#include <cstring>
#include <string>
#include <vector>

#include "networks/nphonenetwork.h"
#include "networks/nstringnetwork.h"
#include "networks/nwordnetwork.h"
#include "networks/tsdictionary.h"
#include "tools/vrtool_commands.h"

namespace {

// The scale of every network vrtool writes, as "vrtool net" reads them.
constexpr float kScale = 1000.0f;

// Phone nodes written as "W=" and the phone's name, so the file reads as a string network.
class CPhoneFileNetwork : public NPhoneNetwork {
public:
    CPhoneFileNetwork(NTokenMap const* phones, NPronDict const* dict, NWordNetwork const* words)
        : NPhoneNetwork(phones, dict, words) {}
    NString nodeToLine(unsigned short const& phone) const override {
        return NString("W=") + (phone == kNullSymbol ? NString() : (*symbolMapP())[phone]);
    }
};

struct RegexArguments {
    bool weighted = false;
    char const* dict = nullptr;
    char const* phoneSet = nullptr;
    char const* phones = nullptr;
    std::vector<char const*> positional;
};

bool Parse(int argc, char** argv, RegexArguments& out) {
    for (int i = 0; i < argc; ++i) {
        char const** target = nullptr;
        if (std::strcmp(argv[i], "--weighted") == 0) {
            out.weighted = true;
            continue;
        }
        if (std::strcmp(argv[i], "--dict") == 0)
            target = &out.dict;
        else if (std::strcmp(argv[i], "--phoneset") == 0)
            target = &out.phoneSet;
        else if (std::strcmp(argv[i], "--phones") == 0)
            target = &out.phones;
        if (target == nullptr) {
            out.positional.push_back(argv[i]);
            continue;
        }
        if (i + 1 == argc || *target != nullptr)
            return false;
        *target = argv[++i];
    }
    const bool none = out.dict == nullptr && out.phoneSet == nullptr && out.phones == nullptr;
    const bool all = out.dict != nullptr && out.phoneSet != nullptr && out.phones != nullptr;
    return out.positional.size() == 2 && (none || all);
}

}  // namespace

int VrtoolRegex(int argc, char** argv) {
    RegexArguments arguments;
    if (!Parse(argc, argv, arguments))
        return VrtoolCommandUsage("regex");
    const NString expression(arguments.positional[0]);
    NStringNetwork grammar;
    grammar.setScale(kScale);
    if (!grammar.loadRegex(expression.split(NString(" \t\r\n"), 0xFFFFFFFFu), arguments.weighted))
        Error::chuck("Failure to parse regex '%s'", expression.pointer());

    TSDictionary dictionary;
    NWordNetwork words(nullptr);
    CPhoneFileNetwork phones(nullptr, nullptr, nullptr);
    if (arguments.dict != nullptr) {
        dictionary.loadPhoneSet(NString(arguments.phoneSet));
        dictionary.loadDictionary(NString(arguments.dict));
        NStringNetwork labels(grammar);
        labels.setScale(kScale);
        labels.expandNulls(NString(), EXACT, false, false);
        words.setDict(dictionary.dictP());
        words = labels;
        phones.setSymbolMap(dictionary.phoneSetP());
        phones.setDict(dictionary.dictP());
        phones.setWordNetwork(&words);
        phones.setScale(kScale);
        phones.expandFully();
    }
    grammar.write(NString(arguments.positional[1]));
    if (arguments.phones != nullptr)
        phones.write(NString(arguments.phones));
    return 0;
}

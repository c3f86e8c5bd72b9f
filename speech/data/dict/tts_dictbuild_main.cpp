// Builds the dictionary of the language processor from the project's morpheme list and its
// hand-tagged corpus (optionally seeded with the nouns of a plain word list), or the Hanja
// reading table of the input conversion.
//   tts_dictbuild --list FILE --corpus FILE [--seeds FILE] --out DIR --source FILE.cpp
//   tts_dictbuild --hanja UNIHAN_READINGS --source FILE.cpp
#include <cstdio>
#include <cstring>
#include <map>
#include <string>

#include "dict_hanja.h"
#include "dict_source.h"
#include "dict_writer.h"
#include "hsyn_nlp_dict.h"

namespace {

// Seeds fill at most half of the indices: the search stays quick and the hash stays sparse.
constexpr int kSeedLimit = 20000;

int Fail(const std::string& error) {
    std::fprintf(stderr, "tts_dictbuild: %s\n", error.c_str());
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    std::map<std::string, std::string> args;
    for (int i = 1; i + 1 < argc; i += 2)
        args[argv[i]] = argv[i + 1];
    std::string error;
    if (args.count("--hanja") != 0 && args.count("--source") != 0)
        return OSAC::WriteHanjaTable(args["--hanja"], args["--source"], &error) ? 0 : Fail(error);
    if (args.count("--list") == 0 || args.count("--corpus") == 0 || args.count("--out") == 0 ||
        args.count("--source") == 0)
        return Fail("usage: --list FILE --corpus FILE [--seeds FILE] --out DIR --source FILE.cpp");
    OSAC::CDictionarySource source;
    if (!source.ReadList(args["--list"], &error) || !source.ReadCorpus(args["--corpus"], &error))
        return Fail(error);
    if (args.count("--seeds") != 0)
        source.AddSeedNouns(args["--seeds"], kSeedLimit);
    std::map<std::string, std::string> contents;
    if (!source.Contents(&contents, &error))
        return Fail(error);
    std::vector<std::string> keys;
    for (const auto& entry : contents)
        keys.push_back(entry.first);
    OSAC::CPerfectHash hash;
    if (!hash.Build(keys, DICT_NKEYS, &error) ||
        !OSAC::WriteDictionary(contents, keys, hash, args["--out"], args["--source"], &error))
        return Fail(error);
    return 0;
}

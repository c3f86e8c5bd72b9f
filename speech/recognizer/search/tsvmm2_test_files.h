#pragma once
// For the tests: a small lexicon database in the test's scratch folder, the same grammar as a text
// template with its superword file and as an XML template, over a four-phone confusion map.
#include <string>

#include "base/nfile_test_util.h"

struct LexiconDatabaseFiles {
    // Every file is PREFIX + a suffix: ".map", ".dic", ".wprn", ".tpl", ".xml".
    explicit LexiconDatabaseFiles(std::string const& name) : prefix(ScratchPath(name)) {
        WriteBytes(prefix + ".map",
                   "4 4  # reference, recognised\n"
                   "g o h m\n"
                   "g -0.1 -3 -3 -3 -5\n"
                   "o -3 -0.1 -3 -3 -5\n"
                   "h -3 -3 -0.1 -3 -5\n"
                   "m -3 -3 -3 -0.1 -5\n"
                   "-5 -5 -5 -5 0\n"
                   "-1.4 -1.4 -1.4 -1.4 -3\n"
                   "1000\n");
        // Two lines of "go" in a row are alternatives; a CR LF line end is accepted.
        WriteBytes(prefix + ".dic", "go\tg o\ngo(2)\tg o o\r\nhome\th o m\n");
        WriteBytes(prefix + ".wprn", "HG ( home | go )  # home or go\n");
        WriteBytes(prefix + ".tpl", "go home\nhome  # alone\nHG go\n");
        WriteBytes(prefix + ".xml",
                   "<?xml version=\"1.0\"?>\n"
                   "<SUPERWORD><S tag=\"HG\">( home | go )</S></SUPERWORD>\n"
                   "<GRAMMAR/>\n"
                   "<commands><NL>go home</NL><NL>home</NL><NL><S>HG</S> go</NL></commands>\n");
    }
    std::string path(char const* suffix) const { return prefix + suffix; }

    std::string prefix;
};

// The phrases both templates accept, sorted.
inline char const* const kLexiconPhrases[] = {"go go", "go home", "home", "home go"};

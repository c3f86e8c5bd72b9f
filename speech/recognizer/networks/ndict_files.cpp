// NPronDict: the two dictionary text formats. Both readers walk the file a line at a time into a
// working array, so that a refused file leaves the words as they were.
#include <cstring>
#include <string>

#include "base/nautoarray.h"
#include "base/nerror.h"
#include "base/nfile.h"
#include "networks/ndict.h"

namespace {

constexpr unsigned int kNoLimit = 0xFFFFFFFFu;

// A '#' at the start of the line or after a blank or tab begins a comment.
unsigned int CommentStart(char const* pLine, unsigned int length) {
    // In a#b the '#' follows a letter and belongs to the word. Without a comment the length comes
    // back, so the caller can cut there in either case.
    for (unsigned int i = 0; i < length; ++i)
        if (pLine[i] == '#' && (i == 0 || pLine[i - 1] == ' ' || pLine[i - 1] == '\t'))
            return i;
    return length;
}

// An "[OUT]" field names what the recogniser prints; it is no phone.
bool OutputSymbol(NString const& field) {
    // The length test keeps [] a phone, so `w [] p` has the two phones [] and p.
    return field.length() > 2 && field[0] == '[' && field[field.length() - 1] == ']';
}

}  // namespace

void NPronDict::readTalemont(NString const& file) {
    readLines(file, false);
}

void NPronDict::readHTK(NString const& file) {
    readLines(file, true);
}

// Each line gives one pronunciation, which goes to a new word or, when the name repeats the line
// before, to the last word. Equal names must therefore stand together, which the sort check
// ensures.
void NPronDict::readLines(NString const& file, bool htk) {
    char const* const reader = htk ? "readHTK" : "readTalemont";
    if (htk && m_pPhoneSet == nullptr)
        Error::chuck("NPronDict::readHTK(): Must set phone set before loading dictionary");
    NFile in(file, NString("r"));
    if (m_pPhoneSet == nullptr)
        Error::chuck("NPronDict::readTalemont(): Must set phone set before loading dictionary");
    const NString text = in.read();
    in.close();

    NAutoArray<NWord> words;
    words.resize(0, size() > 0 ? size() : 1024);
    // Talemont separates word and phones by tabs, so its phones arrive as one field that is split
    // again below. A line `a x y` without a tab is one field and is refused; the HTK reader takes
    // it as a word with two phones.
    const NString fieldSeparators(htk ? " \t\r\n" : "\t\r\n");
    const NString phoneSeparators(" \t\r\n");
    NString previous;
    bool havePrevious = false;
    unsigned int counter = 0;
    int lineNumber = 0;
    char const* const pText = text.pointer();
    const unsigned int length = text.length();
    // A last line without a newline ends at `length`; `begin` then becomes length + 1 and ends the
    // loop.
    for (unsigned int begin = 0; begin < length;) {
        char const* pEnd = static_cast<char const*>(std::memchr(pText + begin, '\n', length - begin));
        const unsigned int end = pEnd != nullptr ? static_cast<unsigned int>(pEnd - pText) : length;
        unsigned int stop = end;
        if (stop > begin && pText[stop - 1] == '\r')
            --stop;
        if (!htk)
            stop = begin + CommentStart(pText + begin, stop - begin);
        // Counted before empty and comment lines are skipped, so that messages give the line as an
        // editor counts it.
        ++lineNumber;
        const NString line(pText + begin, stop - begin);
        begin = end + 1;

        NLinkedList<NString> fields = line.split(fieldSeparators, kNoLimit);
        if (fields.size() == 0)
            continue;
        if (htk ? fields.size() < 2 : fields.size() != 2)
            Error::chuck("NPronDict::%s(): Dictionary File format error in %s line %d\n", reader,
                         file.pointer(), lineNumber);
        NString name;
        // An HTK name is kept whole; a (2) at its end would be part of the word.
        const unsigned int number = htk ? 0 : stripPronNum(fields.head(), name);
        if (htk)
            name = fields.head();
        fields.removeHead();
        // The word has gone, so the head is now the second field, which the count above has made
        // sure of.
        if (htk && OutputSymbol(fields.head()))
            fields.removeHead();
        // Reached by an HTK line such as `w [OUT]`; a Talemont line has one field left here.
        if (fields.size() == 0)
            Error::chuck(
                "NPronDict::readHTK(): Dictionary File format error in %s line %d - pronunciation "
                "missing\n",
                file.pointer(), lineNumber);
        if (havePrevious && name < previous)
            Error::chuck("NPronDict::%s(): Dictionary File %s not in sorted order, line %d\n", reader,
                         file.pointer(), lineNumber);
        const bool same = havePrevious && name == previous;
        NLinkedList<NString> phones;
        if (htk) {
            phones = fields;
            if (!same)
                words[words.size()] = NWord(name);
        } else {
            // An unnumbered line, or a "(1)", always starts a word, so a repeat of the word
            // before is refused rather than kept as a second word that no lookup could reach.
            if (same && (counter == 0 || number == 0))
                Error::chuck(
                    "NPronDict::readTalemont(): Dictionary File format error %s line %d - repeat "
                    "prons not numbered\n",
                    file.pointer(), lineNumber);
            if (number <= 1) {
                if (same)
                    Error::chuck("NPronDict::readTalemont(): Dictionary File format error in %s line %d\n",
                                 file.pointer(), lineNumber);
                words[words.size()] = NWord(name);
                counter = number;
            } else {
                // `counter` holds the last number given in the current word, 0 if it had none.
                // After a(1) it is 1, so a(2) fits and a(3) does not, 3 against 2. The test on
                // `same` refuses b(2) after a(1), where the numbers alone would agree.
                ++counter;
                if (number != counter || !same)
                    Error::chuck("NPronDict::readTalemont(): Dictionary File format error in %s line %d\n",
                                 file.pointer(), lineNumber);
            }
            phones = fields.head().split(phoneSeparators, kNoLimit);
        }
        NWord& word = words[words.size() - 1];
        // A phone missing from the phone set raises an error here, before the dictionary's words
        // have been replaced.
        word.addPron(indexLookup(phones));
        previous = name;
        havePrevious = true;
    }
    // Replaces all words in one step, after the last line has been accepted. The base class
    // assigns, since NPronDict deletes its own assignment.
    NArray<NWord>::operator=(words);
}

void NPronDict::writeTalemont(NString const& file) const {
    writeLines(file, false);
}

void NPronDict::writeHTK(NString const& file) const {
    writeLines(file, true);
}

// The text is made whole before the file is opened, so a refused word leaves no half file.
void NPronDict::writeLines(NString const& file, bool htk) const {
    if (m_pPhoneSet == nullptr)
        Error::chuck("NPronDict::%s() - phoneset tokenmap not set", htk ? "writeHTK" : "writeTalemont");
    std::string text;
    if (!htk) {
        // Both lines start with '#', so readTalemont skips them. HTK files get no header, because
        // that reader would take it for words.
        text = "# Dictionary generated using NPronDict::writeTalemont()\n# Filename ";
        text.append(file.pointer(), file.length());
        text += '\n';
    }
    for (unsigned int w = 0; w < size(); ++w) {
        NWord const& word = (*this)[w];
        if (word.pron().size() == 0)
            Error::chuck("NPronDict::writeTalemont() - word has no prons");
        // A single pronunciation stays unnumbered. Several become a(1), a(2), counted from 1 as
        // readTalemont demands; HTK repeats the bare name.
        const bool numbered = !htk && word.pron().size() > 1;
        unsigned int k = 1;
        for (auto* p = word.pron().firstElement(); p != nullptr; p = p->m_pNext, ++k) {
            text.append(word.orth().pointer(), word.orth().length());
            if (numbered)
                text += "(" + std::to_string(k) + ")";
            text += '\t';
            for (unsigned int i = 0; i < p->m_tValue.numPhones(); ++i) {
                NString const& phone = (*m_pPhoneSet)[p->m_tValue.phone(i)];
                if (i > 0)
                    text += ' ';
                text.append(phone.pointer(), phone.length());
            }
            text += '\n';
        }
    }
    NFile out(file, NString("w"));
    out.write(NString(text.data(), static_cast<unsigned int>(text.size())));
    out.close();
}

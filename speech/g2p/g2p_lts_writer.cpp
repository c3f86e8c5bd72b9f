/*
 * Turns tree layouts into the bytes of a model file. LtsFileBytes puts the tree count first and a
 * length before each result of SerialiseLtsTree, which mixes decimal text lines with binary node
 * records. Byte order affects the binary numbers only. The field descriptions after the records
 * must stand in the order in which the values were put into them.
 */
#include "g2p/g2p_lts_writer.h"

#include <cstdint>
#include <map>

namespace OSAC {

namespace {

// Keeps the low 16 bits only: 2001 becomes D1 07, or 07 D1 when big-endian.
void Put16(std::string* out, uint32_t value, bool bigEndian) {
    const char low = static_cast<char>(value & 0xFF);
    const char high = static_cast<char>((value >> 8) & 0xFF);
    *out += bigEndian ? high : low;
    *out += bigEndian ? low : high;
}

void Put32(std::string* out, uint32_t value, bool bigEndian) {
    for (int i = 0; i < 4; ++i)
        *out += static_cast<char>((value >> (8 * (bigEndian ? 3 - i : i))) & 0xFF);
}

// The texts in first-seen order, and each text's index.
struct Table {
    std::vector<std::string> texts;
    std::map<std::string, uint32_t> index;
    // A repeated text gets its first index again, so leaves with the same phones share one table
    // entry.
    uint32_t add(const std::string& text) {
        auto found = index.find(text);
        if (found != index.end())
            return found->second;
        texts.push_back(text);
        return index[text] = static_cast<uint32_t>(texts.size() - 1);
    }
    // Blanks separate the entries, so a text that itself held a blank could not be told from two
    // entries.
    std::string line() const {
        std::string joined;
        for (const std::string& text : texts)
            joined += (joined.empty() ? "" : " ") + text;
        return joined + "\n";
    }
};

std::string TextField(const Table& table) {
    return "S\n2\n" + table.line();
}
// Width 2 and bias 0, so a stored child value is the node number itself.
std::string NumberField() {
    return "N\n2\n0\n";
}

}  // namespace

std::string SerialiseLtsTree(const LtsTreeLayout& tree, bool bigEndian) {
    Table phones;
    std::string leaves;
    for (const std::string& leaf : tree.leaves)
        Put16(&leaves, phones.add(leaf), bigEndian);
    std::string out = std::to_string(tree.leaves.size()) + "\n2\n1\n" + leaves + TextField(phones);
    out += std::to_string(tree.questions.size()) + "\n";
    // A tree without questions writes just the count "0" and goes straight on to its letter, with
    // no record size or tables.
    if (!tree.questions.empty()) {
        Table features;
        Table values;
        std::string nodes;
        for (const LtsQuestion& question : tree.questions) {
            Put16(&nodes, features.add(question.feature), bigEndian);
            Put16(&nodes, values.add(question.value), bigEndian);
            Put16(&nodes, static_cast<uint32_t>(question.yes), bigEndian);
            Put16(&nodes, static_cast<uint32_t>(question.no), bigEndian);
        }
        // Four 2-byte values make a record of 8 bytes; the four fields follow in the same order:
        // feature, value, yes, no.
        out += "8\n4\n" + nodes + TextField(features) + TextField(values) + NumberField() + NumberField();
    }
    return out + tree.letter + "\n";
}

std::string LtsFileBytes(const std::vector<LtsTreeLayout>& trees, bool bigEndian) {
    std::string out;
    Put32(&out, static_cast<uint32_t>(trees.size()), bigEndian);
    for (const LtsTreeLayout& tree : trees) {
        const std::string bytes = SerialiseLtsTree(tree, bigEndian);
        Put32(&out, static_cast<uint32_t>(bytes.size()), bigEndian);
        out += bytes;
    }
    return out;
}

}  // namespace OSAC

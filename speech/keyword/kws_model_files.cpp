/*
 * Builds keyword trees from word lists, turns trees and acoustic models into byte vectors, and
 * writes such vectors to disk. The integers and float bits go out low byte first through Put, so
 * the result does not depend on the host's byte order. Counts and indexes are written as given,
 * without checks, so the caller's structures must already agree with each other.
 */
#include "keyword/kws_model_files.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

void Put(std::vector<uint8_t>* out, uint32_t value, int32_t bytes) {
    for (int32_t i = 0; i < bytes; ++i)
        out->push_back(static_cast<uint8_t>(value >> (8 * i)));
}

void PutFloat(std::vector<uint8_t>* out, float value) {
    uint32_t bits = 0;
    static_assert(sizeof(bits) == sizeof(value), "float32 expected");
    std::memcpy(&bits, &value, 4);
    Put(out, bits, 4);
}

void PutValue(std::vector<uint8_t>* out, float value, bool fixed) {
    if (!fixed) {
        PutFloat(out, value);
        return;
    }
    // Rounding and clamping come before the cast, because converting a float outside the integer's
    // range is undefined. By default halves go to the even neighbour: 2.5 gives 2, and 40000 gives
    // 32767.
    const float r = std::nearbyint(value);
    const int32_t v = r < -32768.0f ? -32768 : r > 32767.0f ? 32767 : static_cast<int32_t>(r);
    Put(out, static_cast<uint32_t>(v), 2);
}

}  // namespace

// Each word adds its pdf labels and then an end marker, wordBase plus its index. Words {0} and {1}
// with wordBase 2 give labels 0, 2, 1, 3, nullNode 4 and siblings 2, 4, 4, 4.
SKwsTreeFile KWS_WordChainTree(uint32_t keywords, const std::vector<std::vector<uint16_t>>& words,
                               const std::vector<std::string>& names, uint16_t wordBase) {
    SKwsTreeFile tree;
    tree.keywords = keywords;
    tree.wordBase = wordBase;
    tree.names = names;
    std::vector<uint32_t> firsts;
    for (size_t w = 0; w < words.size(); ++w) {
        firsts.push_back(static_cast<uint32_t>(tree.labels.size()));
        tree.labels.insert(tree.labels.end(), words[w].begin(), words[w].end());
        tree.labels.push_back(static_cast<uint16_t>(wordBase + w));
    }
    tree.nullNode = static_cast<uint32_t>(tree.labels.size());
    tree.siblings.assign(tree.labels.size(), tree.nullNode);
    for (size_t w = 0; w + 1 < firsts.size(); ++w)
        tree.siblings[firsts[w]] = firsts[w + 1];
    tree.initialNode = 0;
    return tree;
}

std::vector<uint8_t> KWS_TreeFileBytes(const SKwsTreeFile& tree) {
    std::vector<uint8_t> out;
    const uint32_t n = static_cast<uint32_t>(tree.labels.size());
    Put(&out, tree.keywords, 4);
    Put(&out, n, 4);
    Put(&out, tree.nullNode, 4);
    Put(&out, tree.initialNode, 4);
    // The padding makes the siblings start on a multiple of 4. Four labels take 16 + 2 + 2 + 8 =
    // 28 bytes up to there; three need no padding, 16 + 2 + 6 = 24.
    if (n % 2 == 0)
        Put(&out, 0, 2);
    Put(&out, tree.wordBase, 2);
    for (uint16_t label : tree.labels)
        Put(&out, label, 2);
    for (uint32_t sibling : tree.siblings)
        Put(&out, sibling, 4);
    for (const std::string& name : tree.names) {
        // The stored length counts the closing zero: "k" is written as 2, then 'k' and 0.
        Put(&out, static_cast<uint32_t>(name.size() + 1), 4);
        out.insert(out.end(), name.begin(), name.end());
        out.push_back(0);
    }
    return out;
}

std::vector<uint8_t> KWS_AmFileBytes(const SKwsAmFile& model) {
    std::vector<uint8_t> out;
    const KWS_AmHeader& h = model.header;
    const bool fixed = h.type == KWS_AM_FIXED_POINT;
    Put(&out, static_cast<uint32_t>(h.type), 4);
    const KWS_AmLayout layout = KWS_AM_HeaderLayout(h.type);
    for (int32_t i = 0; i < layout.count; ++i)
        Put(&out, static_cast<uint32_t>(h.*layout.fields[i]), 4);
    if (h.cmsType == KWS_AM_CMS_WITH_VALUES) {
        for (float v : model.cms)
            PutValue(&out, v, fixed);
        // An odd number of 2-byte values is filled up to whole 4-byte words: 13 values take 26
        // bytes and get 2 more.
        if (fixed && model.cms.size() % 2 == 1)
            Put(&out, 0, 2);
    }
    Put(&out, static_cast<uint32_t>(h.energyNormType), 4);
    Put(&out, static_cast<uint32_t>(h.energyNormFrames), 4);
    Put(&out, model.pdfs, 4);
    Put(&out, static_cast<uint32_t>(model.mixtures), 4);
    Put(&out, static_cast<uint32_t>(model.values), 4);
    for (float v : model.parameters)
        PutValue(&out, v, fixed);
    return out;
}

bool KWS_WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr)
        return false;
    // An empty vector's data may be null, which fwrite must not be given.
    const bool ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // The file is closed even after a failed write, and a failed close counts as failure because
    // buffered bytes may reach the disk only then.
    return std::fclose(f) == 0 && ok;
}

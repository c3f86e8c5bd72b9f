/*
 * Loads decision trees, one for each letter, from a binary file and uses them to turn a word into
 * a string of phones. The loader reads length-prefixed blocks, builds a tree from each, checks it
 * and files it under its letter, then works out how far the questions look around a letter. A run
 * pads the word, looks up the tree of each letter and walks it from its first question to a leaf.
 * The walk does not check indexes, so it depends on the check made at load. A model reuses its two
 * work strings, so a result lasts until the next run on that model, and runs on one model must not
 * overlap.
 */
#include "g2p/g2p_lts.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

namespace {

// Shared by all loads: a load given parameters replaces them, and one given null goes on with
// those set before.
_ZPH_G2P_Param g_param = ZPH_G2P_DefaultParam();

// These limits also keep the size arithmetic small: 2^20 nodes of 64 bytes are 2^26 bytes, which
// fits a 32-bit long.
constexpr int kMaxNodeBytes = 64;
constexpr int kMaxFields = 16;
constexpr int kMaxNodes = 1 << 20;
constexpr int kReadChunk = 1 << 16;

// Reverses the four bytes: 0x11223344 becomes 0x44332211.
uint32_t Swapped(uint32_t value) {
    return (value >> 24) | ((value >> 8) & 0xFF00u) | ((value << 8) & 0xFF0000u) | (value << 24);
}

// A 4-byte count of the file, in the file's byte order.
bool ReadCount(FILE* file, int byteorder, uint32_t* value) {
    unsigned char bytes[4];
    if (g_param.read(bytes, 1, 4, file) != 4)
        return false;
    *value = static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
             static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
    // The bytes were joined lowest first whatever the host's order, so a big-endian file needs the
    // swap: 00 00 00 05 is first 0x05000000, then 5.
    if (byteorder != 0)
        *value = Swapped(*value);
    return true;
}

// Reads `length` bytes in chunks, so a damaged length costs no more memory than the file holds.
char* ReadBlock(FILE* file, uint32_t length) {
    CPTP_array* bytes = CPTP_array_new(nullptr, kReadChunk, 0, 1, 0);
    if (bytes == nullptr)
        return nullptr;
    uint32_t done = 0;
    while (done < length) {
        const int chunk = static_cast<int>(length - done < kReadChunk ? length - done : kReadChunk);
        // The extra byte leaves room for the terminator after the last chunk.
        if (!CPTP_array_extend(nullptr, bytes, chunk + 1) ||
            g_param.read(static_cast<char*>(bytes->data) + done, 1, static_cast<size_t>(chunk), file) !=
                static_cast<size_t>(chunk)) {
            CPTP_array_delete(bytes, nullptr);
            return nullptr;
        }
        done += static_cast<uint32_t>(chunk);
        // The read writes straight into the data, so the array's size has to be moved on by hand.
        bytes->size = static_cast<int>(done);
    }
    // An empty block skips the loop and so has no room yet for its terminator.
    if (length == 0 && !CPTP_array_extend(nullptr, bytes, 1)) {
        CPTP_array_delete(bytes, nullptr);
        return nullptr;
    }
    char* data = static_cast<char*>(bytes->data);
    // The line reads are given no length, so the terminator has to stop them at the end of the
    // block.
    data[length] = '\0';
    // Frees only the array header; the data goes to the caller, who releases it with CPTP_free.
    CPTP_free(bytes);
    return data;
}

// Lines of a serialised tree: each must end with its newline inside the block.
struct LineReader {
    const char* position;
    const char* end;
    // Overwritten by each read, so a text needed longer must be copied before the next line is
    // read.
    CPTP_dystr* line;

    bool next() {
        if (position >= end)
            return false;
        position = CPTP_dystr_readline(nullptr, line, position);
        const int size = CPTP_dystr_sz(line);
        return position <= end && size > 0 && CPTP_dystr_cstr(line)[size - 1] == '\n';
    }
    // Takes a line holding one number in the given range, with nothing but whitespace after it:
    // "12" passes, "12x" and an empty line do not. The value is left alone on failure.
    bool number(long low, long high, int* value) {
        if (!next())
            return false;
        const char* text = CPTP_dystr_cstr(line);
        char* stop = nullptr;
        // strtol sets errno on overflow but does not clear it. Where long has 32 bits, the range
        // test alone would miss a number cut to the limit.
        errno = 0;
        const long parsed = std::strtol(text, &stop, 10);
        if (stop == text || errno != 0 || parsed < low || parsed > high)
            return false;
        while (*stop != '\0' && CPRC_is_whitespace(*stop))
            ++stop;
        if (*stop != '\0')
            return false;
        *value = static_cast<int>(parsed);
        return true;
    }
};

int WidthOf(const CPTP_array* fields) {
    int total = 0;
    for (int i = 0; i < CPTP_voidparray_sz(fields); ++i)
        total += static_cast<const CPTP_ltsfield*>(CPTP_voidparray_idx(fields, i))->width;
    return total;
}

// The stored value of field `index` of a node.
uint32_t Stored(const CPTP_ltstree* tree, const CPTP_array* fields, const unsigned char* node, int index) {
    // Fields lie in a node without gaps, so a field starts at the sum of the widths before it.
    int offset = 0;
    for (int i = 0; i < index; ++i)
        offset += static_cast<const CPTP_ltsfield*>(CPTP_voidparray_idx(fields, i))->width;
    const int width = static_cast<const CPTP_ltsfield*>(CPTP_voidparray_idx(fields, index))->width;
    uint32_t value = 0;
    // Takes the highest byte first in either order: the little-endian bytes 34 12 are read from
    // the second to the first and give 0x1234.
    for (int i = 0; i < width; ++i) {
        const int byte = tree->bigEndian ? i : width - 1 - i;
        value = value << 8 | node[offset + byte];
    }
    return value;
}

const CPTP_ltsfield* Field(const CPTP_array* fields, int index) {
    return static_cast<const CPTP_ltsfield*>(CPTP_voidparray_idx(fields, index));
}

// The node stores an index into the field's string table. It is not checked here, so the node must
// have passed TextIndexFits.
const char* Text(const CPTP_ltstree* tree, const CPTP_array* fields, const unsigned char* node, int index) {
    return CPTP_strarray_idx(Field(fields, index)->values,
                             static_cast<int>(Stored(tree, fields, node, index)));
}

// Works in 64 bits because an unsigned 32-bit value less a negative bias can pass the range of
// int. A stored 5 with bias 2 gives 3.
long long Number(const CPTP_ltstree* tree, const unsigned char* node, int index) {
    return static_cast<long long>(Stored(tree, tree->questionFields, node, index)) -
           Field(tree->questionFields, index)->bias;
}

// Nodes are numbered with the leaves first and the questions after them: with 10 leaves, node 12
// is question 2. The number must not be a leaf's.
const unsigned char* Question(const CPTP_ltstree* tree, int node) {
    return tree->questions + static_cast<size_t>(node - tree->leafCount) * tree->questionSize;
}

// Letters to the right ("n") minus letters to the left ("p") that a feature name asks about,
// counted before its last four characters (over all of a shorter name).
void Moves(const char* name, int* left, int* right) {
    // Leaving out the last four characters keeps their letters from counting as moves: "p.p.name"
    // gives 2 left and 0 right, although "name" has an n.
    const int length = static_cast<int>(std::strlen(name));
    const int counted = length < 4 ? length : length - 4;
    *left = CPRC_charcount(name, counted, 'p');
    *right = CPRC_charcount(name, counted, 'n');
}

// A field is a line with its kind, a line with its width of 1, 2 or 4 bytes, and then a line of
// texts for kind S or a bias for the others. The field is handed out before that last line is
// read, so after a failure the caller may still hold one to dispose of.
bool ReadField(LineReader& reader, CPTP_ltsfield** out) {
    if (!reader.next())
        return false;
    const int kind = CPTP_dystr_cstr(reader.line)[0] == 'S' ? 1 : 0;
    int width = 0;
    if (!reader.number(1, 4, &width) || width == 3)
        return false;
    CPTP_ltsfield* field = CPTP_ltsfield_new(nullptr, kind, width);
    if (field == nullptr)
        return false;
    *out = field;
    if (kind == 1) {
        if (!reader.next())
            return false;
        return CPTP_ltsfield_addlookup(nullptr, field, CPTP_dystr_cstr(reader.line), -1) == 1;
    }
    int bias = 0;
    if (!reader.number(INT_MIN, INT_MAX, &bias))
        return false;
    CPTP_ltsfield_setoffset(field, bias);
    return true;
}

bool ReadFields(LineReader& reader, CPTP_ltstree* tree, int count, bool leaves) {
    for (int i = 0; i < count; ++i) {
        CPTP_ltsfield* field = nullptr;
        const bool read = ReadField(reader, &field);
        // A half-read field is given to the tree too, so deleting the tree frees it. Only a field
        // the tree did not take is deleted here.
        if (field != nullptr && !(leaves ? CPTP_ltstree_addterminalfield(nullptr, tree, field)
                                         : CPTP_ltstree_addnonterminalfield(nullptr, tree, field))) {
            CPTP_ltsfield_delete(nullptr, field);
            return false;
        }
        if (!read)
            return false;
    }
    return true;
}

// The kind is tested first because a numeric field has no string table to measure.
bool TextIndexFits(const CPTP_ltstree* tree, const CPTP_array* fields, const unsigned char* node, int index) {
    const CPTP_ltsfield* field = Field(fields, index);
    return field->kind == 1 &&
           Stored(tree, fields, node, index) < static_cast<uint32_t>(CPTP_strarray_sz(field->values));
}

// Every index inside its table, every child inside the tree, and no question its own descendant.
bool Consistent(const CPTP_ltstree* tree) {
    const int nodes = tree->leafCount + tree->questionCount;
    // A run starts at node 0 when there is one leaf and otherwise at the first question. Two
    // leaves without questions would make it start at node 2, outside the tree.
    if (tree->leafCount < 1 || (tree->questionCount == 0 && tree->leafCount != 1))
        return false;
    if (CPTP_voidparray_sz(tree->leafFields) < 1 || WidthOf(tree->leafFields) > tree->leafSize)
        return false;
    for (int n = 0; n < tree->leafCount; ++n)
        if (!TextIndexFits(tree, tree->leafFields, tree->leaves + static_cast<size_t>(n) * tree->leafSize, 0))
            return false;
    if (tree->questionCount == 0)
        return true;
    // A question uses four fields in this order: the feature name, the text to compare, the child
    // for yes and the child for no. The children must be numeric; the loop below checks that the
    // first two are texts.
    if (CPTP_voidparray_sz(tree->questionFields) < 4 || WidthOf(tree->questionFields) > tree->questionSize ||
        Field(tree->questionFields, 2)->kind != 0 || Field(tree->questionFields, 3)->kind != 0)
        return false;
    for (int n = tree->leafCount; n < nodes; ++n) {
        const unsigned char* node = Question(tree, n);
        if (!TextIndexFits(tree, tree->questionFields, node, 0) ||
            !TextIndexFits(tree, tree->questionFields, node, 1))
            return false;
        for (int child = 2; child <= 3; ++child) {
            const long long number = Number(tree, node, child);
            if (number < 0 || number >= nodes)
                return false;
        }
    }
    // Depth-first over the questions: 1 on the path, 2 done.
    auto* mark = static_cast<unsigned char*>(CPTP_calloc(nullptr, static_cast<size_t>(nodes), 1));
    // Each level takes two numbers, the question and the child field to try next (2, then 3, then
    // 4 for finished). A question enters the stack at most once, so there is room for the longest
    // chain, and deep trees do not use up the call stack.
    auto* stack = static_cast<int*>(CPTP_calloc(nullptr, static_cast<size_t>(nodes) * 2, sizeof(int)));
    // A failed allocation leaves this false, so the tree is refused rather than accepted
    // unchecked.
    bool acyclic = mark != nullptr && stack != nullptr;
    // Starts from each question not yet marked, so a loop that the first question does not reach
    // is found as well.
    for (int root = tree->leafCount; acyclic && root < nodes; ++root) {
        if (mark[root] != 0)
            continue;
        int depth = 0;
        stack[0] = root;
        stack[1] = 2;
        mark[root] = 1;
        while (acyclic && depth >= 0) {
            const int node = stack[2 * depth];
            int& nextChild = stack[2 * depth + 1];
            if (nextChild > 3) {
                mark[node] = 2;
                --depth;
                continue;
            }
            // The child field is advanced before going down, so the search resumes with the other
            // child when it comes back.
            const int child = static_cast<int>(Number(tree, Question(tree, node), nextChild++));
            // Leaves end a path, and a finished question may be reached again: shared subtrees are
            // allowed.
            if (child < tree->leafCount || mark[child] == 2)
                continue;
            // This child is already on the current path, so a walk could circle here without
            // reaching a leaf.
            if (mark[child] == 1) {
                acyclic = false;
                break;
            }
            mark[child] = 1;
            ++depth;
            stack[2 * depth] = child;
            stack[2 * depth + 1] = 2;
        }
    }
    CPTP_free(mark);
    CPTP_free(stack);
    return acyclic;
}

// The width is the largest number of moves, left and right together, in the feature names of the
// model. It sets both the padding around a word and the start of the window, so no feature moves
// left past the window's start.
void SetWidth(CPTP_lts* model) {
    model->width = 0;
    for (int t = 0; t < CPTP_voidparray_sz(model->trees); ++t) {
        const auto* tree = static_cast<const CPTP_ltstree*>(CPTP_voidparray_idx(model->trees, t));
        // Such a tree has no question fields to look into.
        if (tree->questionCount == 0)
            continue;
        const CPTP_array* names = Field(tree->questionFields, 0)->values;
        for (int i = 0; i < CPTP_strarray_sz(names); ++i) {
            int left = 0;
            int right = 0;
            Moves(CPTP_strarray_idx(names, i), &left, &right);
            if (left + right > model->width)
                model->width = left + right;
        }
    }
}

// The common way out of a failed read: deleting the tree also frees the nodes and fields it has
// taken so far.
CPTP_ltstree* Broken(CPTP_ltstree* tree, LineReader& reader) {
    CPTP_dystr_delete(reader.line, nullptr);
    CPTP_ltstree_delete(nullptr, tree);
    return nullptr;
}

}  // namespace

CPTP_ltsfield* CPTP_ltsfield_new(void* ctx, int kind, int width) {
    auto* field = static_cast<CPTP_ltsfield*>(CPTP_calloc(ctx, 1, sizeof(CPTP_ltsfield)));
    if (field == nullptr)
        return nullptr;
    field->kind = kind;
    field->width = width;
    if (kind == 1 && (field->values = CPTP_strarray_new(ctx)) == nullptr) {
        CPTP_free(field);
        return nullptr;
    }
    return field;
}

// Splits the text into pieces and appends them in order; the order matters because nodes refer to
// a piece by its position, starting at 0. A negative length means the whole string. Pieces added
// before a failure stay in the table.
int CPTP_ltsfield_addlookup(void* ctx, CPTP_ltsfield* field, const char* text, int length) {
    if (field == nullptr || field->values == nullptr)
        return 0;
    if (length < 0)
        length = static_cast<int>(std::strlen(text));
    int position = 0;
    int size = 0;
    while (const char* piece = CPRC_strfield_next(text, length, position, &size)) {
        if (!CPTP_strarray_add(ctx, field->values, piece, size))
            return 0;
        position = static_cast<int>(piece - text) + size;
    }
    return 1;
}

// The value is subtracted from the stored number when a node is read, not added.
void CPTP_ltsfield_setoffset(CPTP_ltsfield* field, int value) {
    field->bias = value;
}

void CPTP_ltsfield_delete(void* ctx, CPTP_ltsfield* field) {
    if (field == nullptr)
        return;
    CPTP_strarray_delete(field->values, ctx);
    CPTP_free(field);
}

CPTP_ltstree* CPTP_ltstree_new(void* ctx) {
    auto* tree = static_cast<CPTP_ltstree*>(CPTP_calloc(ctx, 1, sizeof(CPTP_ltstree)));
    if (tree == nullptr)
        return nullptr;
    tree->leafFields = CPTP_voidparray_new(ctx);
    tree->questionFields = CPTP_voidparray_new(ctx);
    if (tree->leafFields == nullptr || tree->questionFields == nullptr) {
        CPTP_ltstree_delete(ctx, tree);
        return nullptr;
    }
    return tree;
}

// The tree owns its fields, both node tables and its letter. The arrays hold only pointers, so the
// fields are deleted one by one before their array.
void CPTP_ltstree_delete(void* ctx, CPTP_ltstree* tree) {
    if (tree == nullptr)
        return;
    for (CPTP_array* fields : {tree->leafFields, tree->questionFields}) {
        for (int i = 0; i < CPTP_voidparray_sz(fields); ++i)
            CPTP_ltsfield_delete(ctx, static_cast<CPTP_ltsfield*>(CPTP_voidparray_idx(fields, i)));
        CPTP_voidparray_delete(fields, ctx);
    }
    CPTP_free(tree->leaves);
    CPTP_free(tree->questions);
    CPTP_free(tree->letter);
    CPTP_free(tree);
}

namespace {

// Copies the node table and returns the position just after it, where the field lines start, or
// null when memory runs out. The caller must have checked that count times size bytes are there.
// The old table is released only once the copy exists.
const char* AddNodes(void* ctx, int count, int size, const char* data, unsigned char** table, int* countOut,
                     int* sizeOut) {
    auto* copy = static_cast<unsigned char*>(CPTP_calloc(ctx, static_cast<size_t>(count) * size + 1, 1));
    if (copy == nullptr)
        return nullptr;
    std::memcpy(copy, data, static_cast<size_t>(count) * size);
    CPTP_free(*table);
    *table = copy;
    *countOut = count;
    *sizeOut = size;
    return data + static_cast<size_t>(count) * size;
}

}  // namespace

const char* CPTP_ltstree_addterminalnodes(void* ctx, CPTP_ltstree* tree, int count, int size,
                                          const char* data) {
    return AddNodes(ctx, count, size, data, &tree->leaves, &tree->leafCount, &tree->leafSize);
}

const char* CPTP_ltstree_addnonterminalnodes(void* ctx, CPTP_ltstree* tree, int count, int size,
                                             const char* data) {
    return AddNodes(ctx, count, size, data, &tree->questions, &tree->questionCount, &tree->questionSize);
}

// On success the field belongs to the tree; after a 0 it is still the caller's to delete.
int CPTP_ltstree_addterminalfield(void* ctx, CPTP_ltstree* tree, CPTP_ltsfield* field) {
    return CPTP_voidparray_add(ctx, tree->leafFields, field);
}

int CPTP_ltstree_addnonterminalfield(void* ctx, CPTP_ltstree* tree, CPTP_ltsfield* field) {
    return CPTP_voidparray_add(ctx, tree->questionFields, field);
}

// Expects a line with its newline and drops the last byte: "a" and a newline take two bytes, of
// which the second stays zero as the terminator. A text without a newline would lose its last
// character.
int CPTP_ltstree_addltr(void* ctx, CPTP_ltstree* tree, const char* text) {
    const int length = static_cast<int>(std::strlen(text));
    char* letter = static_cast<char*>(CPTP_calloc(ctx, static_cast<size_t>(length > 0 ? length : 1), 1));
    if (letter == nullptr)
        return 0;
    if (length > 0)
        std::memcpy(letter, text, static_cast<size_t>(length - 1));
    CPTP_free(tree->letter);
    tree->letter = letter;
    return 1;
}

// The block holds three number lines (leaves, bytes in a leaf, fields), the raw leaf bytes and the
// field lines. Then comes the number of questions with the same layout for them, and last the line
// with the letter. The caller owns the tree; any failure gives null.
CPTP_ltstree* CPTP_deserialise_ltstree(void* ctx, const char* data, int length, int byteorder) {
    CPTP_ltstree* tree = CPTP_ltstree_new(ctx);
    if (tree == nullptr)
        return nullptr;
    tree->bigEndian = byteorder;
    LineReader reader{data, data + length, CPTP_dystr_new(ctx, nullptr, 0)};
    if (reader.line == nullptr)
        return Broken(tree, reader);
    int leaves = 0;
    int size = 0;
    int fields = 0;
    // The tests run in the order of the lines, and the sizes are known to be in range before they
    // are multiplied. The bytes left must cover the table before it is copied: 3 leaves of 4 bytes
    // need 12.
    if (!reader.number(1, kMaxNodes, &leaves) || !reader.number(1, kMaxNodeBytes, &size) ||
        !reader.number(1, kMaxFields, &fields) ||
        reader.end - reader.position < static_cast<long>(leaves) * size)
        return Broken(tree, reader);
    reader.position = CPTP_ltstree_addterminalnodes(ctx, tree, leaves, size, reader.position);
    if (reader.position == nullptr || !ReadFields(reader, tree, fields, true))
        return Broken(tree, reader);
    int questions = 0;
    if (!reader.number(0, kMaxNodes, &questions))
        return Broken(tree, reader);
    // With no questions the size, field count, table and field lines are absent, and the letter
    // line follows directly.
    if (questions > 0) {
        if (!reader.number(1, kMaxNodeBytes, &size) || !reader.number(1, kMaxFields, &fields) ||
            reader.end - reader.position < static_cast<long>(questions) * size)
            return Broken(tree, reader);
        reader.position = CPTP_ltstree_addnonterminalnodes(ctx, tree, questions, size, reader.position);
        if (reader.position == nullptr || !ReadFields(reader, tree, fields, false))
            return Broken(tree, reader);
    }
    // A line shorter than 2 is only the newline, which would leave the tree without a letter.
    if (!reader.next() || CPTP_dystr_sz(reader.line) < 2 ||
        !CPTP_ltstree_addltr(ctx, tree, CPTP_dystr_cstr(reader.line)))
        return Broken(tree, reader);
    CPTP_dystr_delete(reader.line, ctx);
    // Has to come last, because child numbers run over leaves and questions together and can be
    // judged only when both tables are in place.
    if (!Consistent(tree)) {
        CPTP_ltstree_delete(ctx, tree);
        return nullptr;
    }
    return tree;
}

CPTP_lts* CPTP_lts_new(void* ctx) {
    auto* model = static_cast<CPTP_lts*>(CPTP_calloc(ctx, 1, sizeof(CPTP_lts)));
    if (model == nullptr)
        return nullptr;
    model->letters = CPRC_dict_new_empty(ctx, 100);
    model->trees = CPTP_voidparray_new(ctx);
    model->work = CPTP_dystr_new(ctx, nullptr, 0);
    model->output = CPTP_dystr_new(ctx, nullptr, 0);
    // Set before the test below, since deleting a half-built model already uses it.
    model->ctx = ctx;
    if (model->letters == nullptr || model->trees == nullptr || model->work == nullptr ||
        model->output == nullptr) {
        CPTP_lts_delete(model);
        return nullptr;
    }
    return model;
}

// The dictionary's number for a letter must be the tree's position plus 1, as the run relies on
// it. A letter already present adds no entry and is refused, because a second tree would put the
// two out of step. After a 0 the tree still belongs to the caller.
int CPTP_lts_addtree(void* ctx, CPTP_lts* model, CPTP_ltstree* tree) {
    const int letter = static_cast<int>(std::strlen(tree->letter));
    const int before = model->letters->entries;
    const int number = CPRC_dict_add_entry(ctx, model->letters, tree->letter, letter);
    if (number == 0 || model->letters->entries == before)
        return 0;
    return CPTP_voidparray_add(ctx, model->trees, tree);
}

void CPTP_lts_delete(CPTP_lts* model) {
    if (model == nullptr)
        return;
    for (int t = 0; t < CPTP_voidparray_sz(model->trees); ++t)
        CPTP_ltstree_delete(model->ctx, static_cast<CPTP_ltstree*>(CPTP_voidparray_idx(model->trees, t)));
    CPTP_voidparray_delete(model->trees, model->ctx);
    CPRC_dict_delete(model->letters, model->ctx);
    CPTP_dystr_delete(model->work, model->ctx);
    CPTP_dystr_delete(model->output, model->ctx);
    CPTP_free(model);
}

CPTP_lts* CPTP_cartlts_load(void* ctx, const char* path, int byteorder, const _ZPH_G2P_Param* param) {
    if (param != nullptr)
        ZPH_G2P_CopyParam(&g_param, param);
    CPTP_set_callbacks(param);
    // Tries the path first, so a file that cannot be opened costs no model.
    FILE* probe = g_param.open(path, "r");
    if (probe == nullptr)
        return nullptr;
    g_param.close(probe);
    CPTP_lts* model = CPTP_lts_new(ctx);
    FILE* file = model != nullptr ? g_param.open(path, "rb") : nullptr;
    if (file == nullptr) {
        CPTP_lts_delete(model);
        return nullptr;
    }
    uint32_t trees = 0;
    bool good = ReadCount(file, byteorder, &trees) && trees <= CPTP_LTS_MAX_TREES;
    for (uint32_t t = 0; good && t < trees; ++t) {
        uint32_t length = 0;
        char* data = nullptr;
        // The length is tested before the block is read, as it is passed on as an int.
        good = ReadCount(file, byteorder, &length) && length <= INT_MAX &&
               (data = ReadBlock(file, length)) != nullptr;
        CPTP_ltstree* tree =
            good ? CPTP_deserialise_ltstree(ctx, data, static_cast<int>(length), byteorder) : nullptr;
        CPTP_free(data);
        // The model owns the tree once it is added; on failure it is deleted here, before the
        // model itself.
        good = tree != nullptr && CPTP_lts_addtree(ctx, model, tree);
        if (!good)
            CPTP_ltstree_delete(ctx, tree);
    }
    g_param.close(file);
    if (!good) {
        CPTP_lts_delete(model);
        return nullptr;
    }
    // Needs all the trees, since the widest feature of any of them sets the width for the whole
    // model.
    SetWidth(model);
    model->ctx = ctx;
    return model;
}

// The window starts model->width characters before the letter. Each question picks a character
// near the letter and leads to the yes or no child until a leaf gives the text. The text belongs
// to the tree and must not be freed.
const char* CPTP_ltstree_walk(const CPTP_lts* model, const CPTP_ltstree* tree, int node, const char* window) {
    while (node >= tree->leafCount) {
        const unsigned char* question = Question(tree, node);
        const char* feature = Text(tree, tree->questionFields, question, 0);
        if (std::strcmp(feature, CPTP_HASH) == 0)
            return CPTP_HASH;
        const char* value = Text(tree, tree->questionFields, question, 1);
        int left = 0;
        int right = 0;
        Moves(feature, &left, &right);
        int at = 0;
        // Moves by whole UTF-8 characters. With width 2 and a feature one to the left it makes 2 -
        // 1 = 1 step, from two before the letter to one before it.
        for (int moved = 0; moved < model->width - left + right && window[at] != '\0'; ++moved)
            at = u8_inc(window, at);
        // At the end of the string there is no character to compare, and the answer is no.
        const int size = window[at] != '\0' ? u8_inc(window, at) - at : 0;
        const bool yes = size > 0 && std::strncmp(window + at, value, static_cast<size_t>(size)) == 0;
        node = static_cast<int>(Number(tree, question, yes ? 2 : 3));
    }
    return Text(tree, tree->leafFields, tree->leaves + static_cast<size_t>(node) * tree->leafSize, 0);
}

// The result points into the model and is empty when no letter gives a phone.
const char* CPTP_runlts(CPTP_lts* model, const char* word, int) {
    CPTP_dystr_clear(model->ctx, model->work);
    CPTP_dystr_clear(model->ctx, model->output);
    // Padding on both sides lets questions look past the ends of the word. With width 2, a word of
    // three ASCII letters becomes 7 characters and its first letter stands at index 2.
    for (int i = 0; i < model->width; ++i)
        CPTP_dystr_append(model->ctx, model->work, CPTP_HASH, 1);
    CPTP_dystr_append(model->ctx, model->work, word, -1);
    for (int i = 0; i < model->width; ++i)
        CPTP_dystr_append(model->ctx, model->work, CPTP_HASH, 1);
    const char* work = CPTP_dystr_cstr(model->work);
    const char* previous = CPTP_EMPTY_STRING;
    int window = 0;
    // Both positions advance by one character in each round, so the window stays the same distance
    // behind the letter. A letter without a tree is passed over.
    for (int at = 0; word[at] != '\0' && work[window] != '\0';) {
        const int next = u8_inc(word, at);
        const int tree = CPRC_dict_lookup_word(model->letters, word + at, next - at);
        if (tree > 0) {
            const auto* letterTree =
                static_cast<const CPTP_ltstree*>(CPTP_voidparray_idx(model->trees, tree - 1));
            // A tree with one leaf starts at that leaf; otherwise the first question, numbered
            // just after the leaves, is the root.
            const char* result = CPTP_ltstree_walk(
                model, letterTree, letterTree->leafCount == 1 ? 0 : letterTree->leafCount, work + window);
            // A hash result writes nothing, and a result equal to the last one written is dropped.
            // A silent letter does not reset that memory, so s, hash, s gives a single s.
            if (std::strcmp(result, CPTP_HASH) != 0 && std::strcmp(result, previous) != 0) {
                if (CPTP_dystr_sz(model->output) > 0)
                    CPTP_dystr_append(model->ctx, model->output, " ", 1);
                CPTP_dystr_append(model->ctx, model->output, result, -1);
                previous = result;
            }
        }
        window = u8_inc(work, window);
        at = next;
    }
    // One leaf may hold several phones joined by underscores: k_s becomes k s. This comes after
    // the loop, so repeats are compared in the joined form.
    CPTP_dystr_asciireplace(model->output, '_', ' ');
    return CPTP_dystr_cstr(model->output);
}

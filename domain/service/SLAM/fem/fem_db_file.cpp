// The feature database file: a packed little-endian header, then per sector its id and scenes,
// per scene its fields and corner records. A file is checked whole before it replaces anything.
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "fem_db_state.h"

namespace {

// CheckFile refuses any other first byte, so a changed layout needs a new number here to keep
// older files from being misread.
constexpr uint8_t kVersion = 1;

#pragma pack(push, 1)
// Of these packed records only the sizes are used, for bounds checks, skips and the size limit.
// The fields themselves are written one by one in FEM_SaveVisualFeatures and PutScene and read in
// Adopt, in the order listed here, so record, writer and reader must change together.
struct FileHeader_t {
    uint8_t version;
    int32_t max_features;
    int32_t capacity;
    int32_t features_per_block;
    int32_t width;
    int32_t height;
    int32_t feature_type;
    int32_t scale;
    float quality;
    float cx;
    float cy;
    float focal_length;
    float distortion;
    int32_t sectors;
};
struct FileSector_t {
    int32_t id;
    int32_t scenes;
};
// The scene's corners follow directly after this record, feature_count of them, with no mark where
// one pool block ended and the next began.
struct FileScene_t {
    int32_t id;
    int32_t pose_valid;
    int32_t feature_count;
    int32_t image_flags;
    float pose[3];
};
#pragma pack(pop)
// One version byte and 13 fields of 4 bytes make 53; unpacked, padding after the version would
// shift every later field.
static_assert(sizeof(FileHeader_t) == 53, "file header is 53 bytes");
static_assert(sizeof(FileSector_t) == 8, "sector record is 8 bytes");
static_assert(sizeof(FileScene_t) == 28, "scene record is 28 bytes");
// CheckFile steps over corners by this size, so PutCorner must write exactly as many bytes: 16 for
// the plain fields plus the descriptor.
static_assert(sizeof(CornerFeature_t) == 64, "corner record is 64 bytes");

// Little-endian encoding of fixed-width fields, independent of the machine's byte order.
class CWriter {
public:
    void U8(uint8_t v) { m_bytes.push_back(v); }
    void I32(int32_t v) {
        // Shifting the unsigned form gives defined bytes for negative values too: 258 becomes 2,
        // 1, 0, 0 and -1 becomes four times 255.
        const auto u = static_cast<uint32_t>(v);
        for (int k = 0; k < 4; ++k) {
            m_bytes.push_back(static_cast<uint8_t>(u >> (8 * k)));
        }
    }
    void I16(int16_t v) {
        const auto u = static_cast<uint16_t>(v);
        m_bytes.push_back(static_cast<uint8_t>(u));
        m_bytes.push_back(static_cast<uint8_t>(u >> 8));
    }
    void F32(float v) {
        uint32_t u;
        // Copies the bit pattern instead of converting the number, so the value comes back
        // exactly; 1.0f is stored as 0, 0, 128, 63.
        std::memcpy(&u, &v, 4);
        I32(static_cast<int32_t>(u));
    }
    void Bytes(const void* p, size_t n) {
        const auto* b = static_cast<const uint8_t*>(p);
        m_bytes.insert(m_bytes.end(), b, b + n);
    }
    const std::vector<uint8_t>& Data() const { return m_bytes; }

private:
    std::vector<uint8_t> m_bytes;
};

// The counterpart of CWriter. The reading methods check no bounds: a caller must ask Has first or,
// like Adopt, read bytes that CheckFile has passed. The data is only pointed at and must outlive
// the reader.
class CReader {
public:
    CReader(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    // Subtracting cannot wrap while m_pos is at most m_size, whereas m_pos + n could for a huge n.
    bool Has(size_t n) const { return m_size - m_pos >= n; }
    bool AtEnd() const { return m_pos == m_size; }
    uint8_t U8() { return m_data[m_pos++]; }
    int32_t I32() {
        uint32_t u = 0;
        for (int k = 0; k < 4; ++k) {
            // Widened before the shift, because a byte of 128 or more moved up by 24 bits would
            // not fit a signed int.
            u |= static_cast<uint32_t>(m_data[m_pos++]) << (8 * k);
        }
        return static_cast<int32_t>(u);
    }
    int16_t I16() {
        // Bytes 2 and 1 give 2 + 256 = 258; the cast on return restores negative values, 255 and
        // 255 giving -1.
        const uint16_t u = static_cast<uint16_t>(m_data[m_pos] | (m_data[m_pos + 1] << 8));
        m_pos += 2;
        return static_cast<int16_t>(u);
    }
    float F32() {
        const auto u = static_cast<uint32_t>(I32());
        float v;
        std::memcpy(&v, &u, 4);
        return v;
    }
    void Bytes(void* p, size_t n) {
        std::memcpy(p, m_data + m_pos, n);
        m_pos += n;
    }
    void Skip(size_t n) { m_pos += n; }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_pos = 0;
};

// The casts between signed and unsigned keep the 16 bits as they are, and GetCorner reverses them.
// Both functions must name the fields in the same order.
void PutCorner(CWriter* w, const CornerFeature_t& c) {
    w->U8(static_cast<uint8_t>(c.type));
    w->U8(c.reserved0);
    w->I16(c.x);
    w->I16(c.y);
    w->I16(static_cast<int16_t>(c.reserved1));
    w->F32(c.orientation);
    w->Bytes(c.descriptor, kDescriptorBytes);
    w->I16(static_cast<int16_t>(c.strength));
    w->I16(static_cast<int16_t>(c.reserved2));
}

void GetCorner(CReader* r, CornerFeature_t* c) {
    c->type = static_cast<int8_t>(r->U8());
    c->reserved0 = r->U8();
    c->x = r->I16();
    c->y = r->I16();
    c->reserved1 = static_cast<uint16_t>(r->I16());
    c->orientation = r->F32();
    r->Bytes(c->descriptor, kDescriptorBytes);
    c->strength = static_cast<uint16_t>(r->I16());
    c->reserved2 = static_cast<uint16_t>(r->I16());
}

void PutScene(CWriter* w, const FemScene_t* c) {
    w->I32(c->id);
    w->I32(c->pose_valid);
    w->I32(c->feature_count);
    w->I32(c->image_flags);
    w->F32(c->pose.x);
    w->F32(c->pose.y);
    w->F32(c->pose.theta);
    const int per_block = g_Fem.features_per_block;
    // Walks the blocks in order until the first null one. With 128 per block, 300 features are
    // written as 128, 128 and 44, which together must match the feature_count already written.
    for (int k = 0; k < kFemBlocksPerScene && c->feature_blocks[k] != nullptr; ++k) {
        const int left = c->feature_count - k * per_block;
        const int n = left < per_block ? left : per_block;
        const auto* block = static_cast<const CornerFeature_t*>(c->feature_blocks[k]);
        for (int i = 0; i < n; ++i) {
            PutCorner(w, block[i]);
        }
    }
}

bool ReadFile(const char* path, std::vector<uint8_t>* bytes, size_t limit, const char** reason) {
    FILE* f = std::fopen(path, "rb");
    if (f == nullptr) {
        *reason = "cannot be opened";
        return false;
    }
    struct stat st;
    // Asked of the open file rather than the path, so type and size belong to the very file that
    // is read. Directories and pipes are turned away, since their size says nothing about their
    // content.
    if (fstat(fileno(f), &st) != 0 || !S_ISREG(st.st_mode)) {
        std::fclose(f);
        *reason = "is not a regular file";
        return false;
    }
    // Tested before the resize, so an oversized file costs no memory.
    if (static_cast<size_t>(st.st_size) > limit) {
        std::fclose(f);
        *reason = "holds more than the pools can take";
        return false;
    }
    bytes->resize(static_cast<size_t>(st.st_size));
    // An empty file passes here without a read and is refused later by CheckFile's header test.
    const size_t got = bytes->empty() ? 0 : std::fread(bytes->data(), 1, bytes->size(), f);
    std::fclose(f);
    if (got != bytes->size()) {
        *reason = "cannot be read";
        return false;
    }
    return true;
}

// The whole file against the module's limits and the pools' room; null when it fits.
const char* CheckFile(const std::vector<uint8_t>& bytes) {
    // Goes through the bytes in the same order as Adopt but stores nothing, and asks Has before
    // each record, so the present database is untouched when a fault is found.
    CReader r(bytes.data(), bytes.size());
    if (!r.Has(sizeof(FileHeader_t))) {
        return "is cut short in its header";
    }
    if (r.U8() != kVersion) {
        return "has another version";
    }
    // In header order, and each must be equal: Adopt keeps the pools as they were cut, so a file
    // saved with another number of features per block would not fit them. Width and height are
    // those of the last extracted image.
    const int32_t limits[5] = {g_Fem.max_features, g_Fem.capacity, g_Fem.features_per_block, g_Fem.width,
                               g_Fem.height};
    for (int32_t limit : limits) {
        if (r.I32() != limit) {
            return "was saved with other limits or another image size";
        }
    }
    // Skips 53 - 1 - 20 - 4 = 28 bytes, the feature type, scale and five floats, and stops at the
    // sector count.
    r.Skip(sizeof(FileHeader_t) - 1 - 4 * 5 - 4);
    const int32_t sectors = r.I32();
    // Measured against the whole capacity, not the free part, because Adopt empties the pools
    // before it fills them.
    if (sectors < 0 || sectors > g_Sectors.capacity) {
        return "holds more sectors than the pools can take";
    }
    std::vector<int32_t> ids;
    int64_t scenes_total = 0;
    int64_t blocks_total = 0;
    for (int32_t s = 0; s < sectors; ++s) {
        if (!r.Has(sizeof(FileSector_t))) {
            return "is cut short in a sector record";
        }
        const int32_t id = r.I32();
        const int32_t scenes = r.I32();
        for (int32_t seen : ids) {
            if (seen == id) {
                return "holds a sector twice";
            }
        }
        ids.push_back(id);
        scenes_total += scenes;
        // The sum is kept in 64 bits and tested at each sector; a negative count is refused here,
        // before the loop uses it.
        if (scenes < 0 || scenes_total > g_Scenes.capacity) {
            return "holds more scenes than the pools can take";
        }
        for (int32_t c = 0; c < scenes; ++c) {
            if (!r.Has(sizeof(FileScene_t))) {
                return "is cut short in a scene record";
            }
            // Passes over id and pose_valid to reach the feature count; the skip after it covers
            // the remaining 16 bytes, image_flags and the pose.
            r.Skip(8);
            const int32_t count = r.I32();
            r.Skip(sizeof(FileScene_t) - 12);
            // This also keeps a scene within four blocks, since features_per_block is a quarter of
            // the capacity rounded up. Adopt would otherwise stop after the fourth block and
            // misread what follows.
            if (count < 0 || count > g_Fem.capacity) {
                return "holds a scene of more features than a scene can hold";
            }
            // Counts blocks, not corners, because a scene with a single corner still occupies a
            // whole block.
            blocks_total += FemBlocksFor(count);
            if (!r.Has(static_cast<size_t>(count) * sizeof(CornerFeature_t))) {
                return "is cut short in the features of a scene";
            }
            r.Skip(static_cast<size_t>(count) * sizeof(CornerFeature_t));
        }
    }
    // Left-over bytes mean that the counts and the content disagree, so the file is refused.
    if (!r.AtEnd()) {
        return "goes on after its last scene";
    }
    int64_t blocks_room = 0;
    for (int k = 0; k < g_Features.slice_count; ++k) {
        blocks_room += g_Features.slices[k].capacity;
    }
    if (blocks_total > blocks_room) {
        return "holds more features than the pools can take";
    }
    return nullptr;
}

// Replaces the database by a checked file.
bool Adopt(const std::vector<uint8_t>& bytes) {
    // Empties the present database, so CheckFile must have passed the same bytes before. Its
    // comparison with the pool capacities is also why the allocations below are used without a
    // test.
    if (!FemReinitReset()) {
        return false;
    }
    CReader r(bytes.data(), bytes.size());
    // The version and the five limits are skipped, because CheckFile found them equal to the
    // state's.
    r.Skip(1 + 4 * 5);
    g_Fem.feature_type = r.I32();
    g_Fem.scale = r.I32();
    g_Fem.quality = r.F32();
    g_fCx = r.F32();
    g_fCy = r.F32();
    g_fFocalLength = r.F32();
    g_fDistortionValue = r.F32();
    const int32_t sectors = r.I32();
    const int per_block = g_Fem.features_per_block;
    for (int32_t s = 0; s < sectors; ++s) {
        auto* sector = static_cast<FemSector_t*>(AllocElement(&g_Sectors));
        sector->id = r.I32();
        sector->first_scene = nullptr;
        sector->previous = sector->next = nullptr;
        const int32_t scenes = r.I32();
        FemScene_t* last = nullptr;
        for (int32_t c = 0; c < scenes; ++c) {
            auto* scene = static_cast<FemScene_t*>(AllocElement(&g_Scenes));
            // Leaves next and the unused block pointers null; PutScene and other walks depend on
            // these nulls to stop.
            std::memset(scene, 0, sizeof(*scene));
            scene->id = r.I32();
            scene->pose_valid = r.I32();
            scene->feature_count = r.I32();
            scene->image_flags = r.I32();
            scene->pose.x = r.F32();
            scene->pose.y = r.F32();
            scene->pose.theta = r.F32();
            // Takes only as many blocks as the features need: none for an empty scene, three for
            // 300 features at 128 per block.
            for (int k = 0; k < kFemBlocksPerScene && k * per_block < scene->feature_count; ++k) {
                auto* block = static_cast<CornerFeature_t*>(SlicedAlloc(&g_Features));
                scene->feature_blocks[k] = block;
                const int left = scene->feature_count - k * per_block;
                const int n = left < per_block ? left : per_block;
                for (int i = 0; i < n; ++i) {
                    GetCorner(&r, &block[i]);
                }
            }
            // Remembering the last scene appends each new one at the end, so the scenes keep the
            // order of the file.
            scene->previous = last;
            (last != nullptr ? last->next : sector->first_scene) = scene;
            last = scene;
        }
        FemSector_t* tail = g_Fem.sectors;
        // Ends at the last sector, or at null while the list is empty, in which case the new
        // sector becomes the first. Sectors therefore keep the file's order too.
        while (tail != nullptr && tail->next != nullptr) {
            tail = tail->next;
        }
        sector->previous = tail;
        (tail != nullptr ? tail->next : g_Fem.sectors) = sector;
    }
    return true;
}

}  // namespace

int FEM_SaveVisualFeatures(const char* path) {
    if (!FemEnsureInit()) {
        return 0;
    }
    CWriter w;
    // Counted in a pass of its own, because the header holds the number before any sector is
    // written; the scenes of each sector are counted ahead in the same way.
    int32_t sectors = 0;
    for (const FemSector_t* s = g_Fem.sectors; s != nullptr; s = s->next) {
        ++sectors;
    }
    w.U8(kVersion);
    w.I32(g_Fem.max_features);
    w.I32(g_Fem.capacity);
    w.I32(g_Fem.features_per_block);
    w.I32(g_Fem.width);
    w.I32(g_Fem.height);
    w.I32(g_Fem.feature_type);
    w.I32(g_Fem.scale);
    w.F32(g_Fem.quality);
    w.F32(g_fCx);
    w.F32(g_fCy);
    w.F32(g_fFocalLength);
    w.F32(g_fDistortionValue);
    w.I32(sectors);
    for (const FemSector_t* s = g_Fem.sectors; s != nullptr; s = s->next) {
        int32_t scenes = 0;
        for (const FemScene_t* c = s->first_scene; c != nullptr; c = c->next) {
            ++scenes;
        }
        w.I32(s->id);
        w.I32(scenes);
        for (const FemScene_t* c = s->first_scene; c != nullptr; c = c->next) {
            PutScene(&w, c);
        }
    }
    // Opening for writing empties an existing file, so it happens only once all the bytes are
    // ready in memory.
    FILE* f = std::fopen(path, "wb");
    if (f == nullptr) {
        return 0;
    }
    const std::vector<uint8_t>& data = w.Data();
    const bool written = std::fwrite(data.data(), 1, data.size(), f) == data.size();
    // Closing writes out what is still buffered, so a full disk may show only here. As a separate
    // step it also closes the file after a failed write.
    const bool closed = std::fclose(f) == 0;
    return written && closed ? 1 : 0;
}

int FEM_LoadVisualFeaturesWithReason(const char* path, const char** reason) {
    const char* why = nullptr;
    if (reason == nullptr) {
        // Points at a local when the caller wants no reason, so the code below can write through
        // it without a test.
        reason = &why;
    }
    *reason = nullptr;
    if (path == nullptr || !FemEnsureInit()) {
        *reason = "cannot be loaded without memory";
        return 0;
    }
    // The largest file the pools could take: anything longer is refused unread.
    size_t blocks = 0;
    for (int k = 0; k < g_Features.slice_count; ++k) {
        blocks += static_cast<size_t>(g_Features.slices[k].capacity);
    }
    // The size of a file with every sector and scene used and every feature block full.
    const size_t limit = sizeof(FileHeader_t) +
                         sizeof(FileSector_t) * static_cast<size_t>(g_Sectors.capacity) +
                         sizeof(FileScene_t) * static_cast<size_t>(g_Scenes.capacity) +
                         blocks * static_cast<size_t>(g_Fem.features_per_block) * sizeof(CornerFeature_t);
    std::vector<uint8_t> bytes;
    if (!ReadFile(path, &bytes, limit, reason)) {
        return 0;
    }
    *reason = CheckFile(bytes);
    // Up to this point the file has only been read and checked; the stored scenes change in Adopt
    // alone.
    if (*reason != nullptr) {
        return 0;
    }
    if (!Adopt(bytes)) {
        *reason = "cannot be loaded without memory";
        return 0;
    }
    return 1;
}

int FEM_LoadVisualFeatures(const char* path) {
    return FEM_LoadVisualFeaturesWithReason(path, nullptr);
}

// The scenes of the feature database: sectors of scenes, each scene's features in pool blocks.
#include <cstring>

#include "fem_db_state.h"

namespace {

// Largest scene id of the sector + 1 (0 for an empty sector).
int NextSceneId(const FemSector_t* sector) {
    // The whole list is scanned, because scenes stand in the order they were added and not by id:
    // after 5, 6 and 2 the next id is 7.
    int next = 0;
    for (const FemScene_t* s = sector->first_scene; s != nullptr; s = s->next) {
        next = s->id + 1 > next ? s->id + 1 : next;
    }
    return next;
}

bool HasScene(const FemSector_t* sector, int id) {
    for (const FemScene_t* s = sector->first_scene; s != nullptr; s = s->next) {
        if (s->id == id) {
            return true;
        }
    }
    return false;
}

void AppendSector(FemSector_t* sector) {
    // Both links are set here, since FEM_AddToDB fills only the id and the first scene of a new
    // sector.
    sector->previous = nullptr;
    sector->next = nullptr;
    if (g_Fem.sectors == nullptr) {
        g_Fem.sectors = sector;
        return;
    }
    FemSector_t* last = g_Fem.sectors;
    while (last->next != nullptr) {
        last = last->next;
    }
    // Added at the end, so the list keeps the order of creation, which the saved file follows.
    last->next = sector;
    sector->previous = last;
}

void AppendScene(FemSector_t* sector, FemScene_t* scene) {
    scene->previous = nullptr;
    scene->next = nullptr;
    if (sector->first_scene == nullptr) {
        sector->first_scene = scene;
        return;
    }
    FemScene_t* last = sector->first_scene;
    while (last->next != nullptr) {
        last = last->next;
    }
    // The order matters to sector matching, where the earlier of two equally good scenes wins.
    last->next = scene;
    scene->previous = last;
}

void ReleaseSceneFeatures(FemScene_t* scene) {
    // Iterates by reference, so that the scene's own slot is cleared and no pointer to a returned
    // block remains.
    for (void*& block : scene->feature_blocks) {
        SlicedFree(&g_Features, block);
        block = nullptr;
    }
}

void UnlinkScene(FemSector_t* sector, FemScene_t* scene) {
    // No predecessor means that the scene is the head of the list, so the sector's pointer has to
    // move on instead.
    if (scene->previous != nullptr) {
        scene->previous->next = scene->next;
    } else {
        sector->first_scene = scene->next;
    }
    if (scene->next != nullptr) {
        scene->next->previous = scene->previous;
    }
    // The blocks are returned before the scene record, because the only pointers to them are
    // stored in it.
    ReleaseSceneFeatures(scene);
    FreeElementP(&g_Scenes, scene);
}

}  // namespace

// A plain search that does not initialise the module; FemFindScene does so before calling it.
FemSector_t* FemFindSector(int sector) {
    for (FemSector_t* s = g_Fem.sectors; s != nullptr; s = s->next) {
        if (s->id == sector) {
            return s;
        }
    }
    return nullptr;
}

FemScene_t* FemFindScene(int sector, int scene) {
    if (!FemEnsureInit()) {
        return nullptr;
    }
    FemSector_t* s = FemFindSector(sector);
    for (FemScene_t* c = s != nullptr ? s->first_scene : nullptr; c != nullptr; c = c->next) {
        if (c->id == scene) {
            return c;
        }
    }
    return nullptr;
}

// Joins the scene's blocks into one array, so that feature i of the scene is at index i. The copy
// lasts until the same buffer is gathered into again.
int FemGatherFeatures(const FemScene_t* scene, int which) {
    CornerFeature_t* out = g_Fem.gather[which];
    const int per_block = g_Fem.features_per_block;
    for (int k = 0; k < kFemBlocksPerScene; ++k) {
        const int first = k * per_block;
        if (scene->feature_blocks[k] == nullptr || first >= scene->feature_count) {
            continue;
        }
        // The last block may be partly filled: 70 features in blocks of 32 copy 32, 32 and 6, and
        // the fourth block, starting at 96, is skipped above.
        const int n = scene->feature_count - first < per_block ? scene->feature_count - first : per_block;
        std::memcpy(&out[first], scene->feature_blocks[k], sizeof(CornerFeature_t) * n);
    }
    return scene->feature_count;
}

int FEM_AddToDB(int sector, int scene, const FemPose_t* pose) {
    if (!FemEnsureInit()) {
        return -1;
    }
    if (g_Fem.current_count > g_Fem.capacity) {
        g_Fem.current_count = g_Fem.capacity;
    }
    const int count = g_Fem.current_count;
    // Everything the scene needs is checked first, so that a failed add leaves nothing behind.
    if (SlicedCountAvailable(&g_Features) < FemBlocksFor(count)) {
        return -1;
    }
    FemSector_t* s = FemFindSector(sector);
    const bool new_sector = s == nullptr;
    // A new sector is not linked until its scene record is allocated too, so on failure it can
    // simply go back to the pool.
    if (new_sector) {
        s = static_cast<FemSector_t*>(AllocElement(&g_Sectors));
        if (s == nullptr) {
            return -1;
        }
        s->id = sector;
        s->first_scene = nullptr;
    }
    auto* c = static_cast<FemScene_t*>(AllocElement(&g_Scenes));
    if (c == nullptr) {
        if (new_sector) {
            FreeElementP(&g_Sectors, s);
        }
        return -1;
    }
    if (new_sector) {
        AppendSector(s);
    }
    // Clears all block pointers, so slots the scene does not use are null, as gathering and
    // single-feature lookup expect.
    std::memset(c, 0, sizeof(*c));
    // An id already in use is replaced by the next free one: if 5 exists, asking for 5 gives 6,
    // while an unused 2 is kept. This is settled before the scene joins the list.
    c->id = scene == -1 || HasScene(s, scene) ? NextSceneId(s) : scene;
    c->feature_count = count;
    c->pose_valid = 0;
    c->image_flags = g_Fem.image_flags;
    const int per_block = g_Fem.features_per_block;
    // With no current features the loop takes no block, but the scene is still added, empty.
    for (int k = 0; k < kFemBlocksPerScene && k * per_block < count; ++k) {
        c->feature_blocks[k] = SlicedAlloc(&g_Features);
        const int n = count - k * per_block < per_block ? count - k * per_block : per_block;
        std::memcpy(c->feature_blocks[k], &g_Fem.current[k * per_block], sizeof(CornerFeature_t) * n);
    }
    AppendScene(s, c);
    if (pose != nullptr) {
        c->pose = *pose;
        c->pose_valid = 1;
    }
    return c->id;
}

int FEM_AddToDB_simple(int sector) {
    return FEM_AddToDB(sector, -1, nullptr);
}

int FEM_AddSceneToDB(int sector, const uint8_t* image, int width, int height) {
    FEM_ExtractFeatures(image, width, height);
    return FEM_AddToDB_simple(sector);
}

CornerFeature_t* FEM_GetSingleFeatureFromDB(int sector, int scene, int index) {
    FemScene_t* c = FemFindScene(sector, scene);
    if (c == nullptr || index < 0 || index >= c->feature_count) {
        return nullptr;
    }
    // The block number and the place within it: with 32 per block, index 69 is block 2, entry 5.
    // The result points into the database itself, not to a copy.
    auto* block = static_cast<CornerFeature_t*>(c->feature_blocks[index / g_Fem.features_per_block]);
    return block != nullptr ? &block[index % g_Fem.features_per_block] : nullptr;
}

// The result is gather buffer 0, which later matches against scenes also use, so callers must copy
// what they want to keep. For an unknown scene *count is not touched.
CornerFeature_t* FEM_GetFeaturesFromDB(int sector, int scene, int* count) {
    FemScene_t* c = FemFindScene(sector, scene);
    if (c == nullptr) {
        return nullptr;
    }
    *count = FemGatherFeatures(c, 0);
    return g_Fem.gather[0];
}

int FEM_GetNumberofSectors() {
    int n = 0;
    for (const FemSector_t* s = g_Fem.sectors; s != nullptr; s = s->next) {
        // The largest id plus one, so gaps count too: sectors 3 and 7 give 8.
        n = s->id + 1 > n ? s->id + 1 : n;
    }
    return n;
}

int FEM_GetNumberofScenes(int sector) {
    const FemSector_t* s = FemFindSector(sector);
    return s != nullptr ? NextSceneId(s) : 0;
}

void FEM_DeleteSector(int sector) {
    FemSector_t* s = FemFindSector(sector);
    if (s == nullptr) {
        return;
    }
    // UnlinkScene moves first_scene on to the next scene, which is what ends this loop. All scenes
    // must be gone before the sector record is freed.
    while (s->first_scene != nullptr) {
        UnlinkScene(s, s->first_scene);
    }
    if (s->previous != nullptr) {
        s->previous->next = s->next;
    } else {
        g_Fem.sectors = s->next;
    }
    if (s->next != nullptr) {
        s->next->previous = s->previous;
    }
    FreeElementP(&g_Sectors, s);
}

int FEM_DeleteScene(int sector, int scene) {
    FemSector_t* s = FemFindSector(sector);
    FemScene_t* c = FemFindScene(sector, scene);
    if (s == nullptr || c == nullptr) {
        return 0;
    }
    UnlinkScene(s, c);
    return 1;
}

int FEM_ReplaceScenePose(int sector, int scene, const FemPose_t* pose) {
    FemScene_t* c = FemFindScene(sector, scene);
    if (c == nullptr) {
        return 0;
    }
    if (pose != nullptr) {
        c->pose = *pose;
        c->pose_valid = 1;
    } else {
        // Only the flag is cleared. The old values remain, but SceneSet passes a null pose to the
        // matcher while the flag is 0.
        c->pose_valid = 0;
    }
    return 1;
}

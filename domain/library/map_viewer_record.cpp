/*
 * Hands draw and clear commands to AService::Log as a tag and raw bytes.
 */
#include "library/map_viewer_record.h"

#include "service/aservice.h"

namespace {

int LogWord(const char* tag, int32_t word) {
    return AService::Log(tag, reinterpret_cast<const signed char*>(&word), static_cast<int>(sizeof(word)));
}

}  // namespace

int CMbDraw::Draw() const {
    // m_nSize counts the derived class's fields too, so they go out behind the head.
    return AService::Log("MBDRAWOBJ", reinterpret_cast<const signed char*>(this), static_cast<int>(m_nSize));
}

int CMbDraw::ClearObject(int id) {
    return LogWord("MBCLEAROBJ", id);
}

int CMbDraw::ClearAll() {
    return LogWord("MBCLEARALLOBJ", 0);
}

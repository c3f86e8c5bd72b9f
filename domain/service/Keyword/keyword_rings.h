#pragma once
// Reading and writing the voice input's two rings (driver/record_ring.h, catalog/feature_ring.h)
// without locks across processes: the one writer stores its data before the write index
// (release), every reader loads the index (acquire) before the data it reads. Readers keep their
// own positions; the ring stores none.
#include <cstdint>

#include "catalog/feature_ring.h"
#include "catalog/voice_rings.h"
#include "driver/record_ring.h"

// Block of the capture driver and of every PCM reader, in frames.
constexpr uint32_t KEYWORD_PCM_BLOCK = 400;
// Poll period of the jobs while they wait for data, in ms.
constexpr int KEYWORD_POLL_MS = 20;

void KEYWORD_StoreWriteIndex(uint32_t* writeIndex, uint32_t value);

// `position` + `ahead`, wrapped into a ring of `size` items (ahead <= size).
uint32_t KEYWORD_Ahead(uint32_t position, uint32_t ahead, uint32_t size);

// Waits until at least `count` items are available at `position`, polling every
// KEYWORD_POLL_MS (a job of a following worker in a counting run waits for the writers' news
// instead, osal/host_lockstep.h): true when they are, false as soon as *running is no longer 1.
bool KEYWORD_WaitFor(const uint32_t* writeIndex, uint32_t position, uint32_t count, uint32_t size,
                     const int32_t* running);

// A job's stop request from another thread: clears its running flag, which the job polls (and
// tells it as news), with the job's diagnostic lines before and after.
void KEYWORD_StopJob(const char* job, int32_t* running);

// Where a listener starts: one block behind the PCM writer, one frame behind the feature writer.
uint32_t KEYWORD_PcmStart(const RECORD_RING_T* ring);
uint32_t KEYWORD_FeatureStart(const FEATURE_RING_T* ring);

// Appends one frame of `count` values (normalised and raw) at the feature ring's write index and
// stamps the PCM position `stamp` into the entry after it; tells the readers' news.
void KEYWORD_AppendFrame(FEATURE_RING_T* ring, const float* normalised, const float* raw, int count,
                         uint32_t stamp);

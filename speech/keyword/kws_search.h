#pragma once
// The frame-synchronous Viterbi search over the keyword tree: one token per active node carries
// the lowest accumulated distance of a path ending there and the frame its current word began.
// Each frame adds the acoustic distances, lists the word ends by score and moves every token to
// its node, the node's next node and that node's siblings, charging the word transition penalty
// where a path starting a new word replaces a token already on a start node. The search knows
// the tree and the model only through callbacks. One search per process.
#include <cstdint>

#include "keyword/kws_status.h"

constexpr uint32_t KWS_SCH_PRUNING_THRESHOLD = 0xFFFF0000u;

struct KWS_SearchParam {
    uint32_t keywordCount;
    uint32_t resultCapacity;
    uint32_t nodeMapSize;
    uint32_t tokenCapacity;
    uint32_t initialNode;
    uint32_t nullNode;
    uint32_t wordTransitionPenalty;
    int32_t (*isSkipFrame)(int32_t frame);
    int32_t (*isFeatureReady)(int32_t frame);
    uint32_t (*acousticScore)(uint32_t node, int32_t frame);
    int32_t (*isStartNode)(uint32_t node);
    int32_t (*isEndNode)(uint32_t node);
    uint32_t (*nextNode)(uint32_t node);
    uint32_t (*siblingNode)(uint32_t node);
    int32_t (*wordIndex)(uint32_t node);
    KWS_Functions functions;
};

uint32_t KWS_SCH_Open(const KWS_SearchParam* param);
uint32_t KWS_SCH_Reset();
// Frees everything and forgets a failure, so that the next open tries again.
void KWS_SCH_Close();
uint32_t KWS_SCH_SearchOneFrame(int32_t frame);
int32_t KWS_SCH_GetResultN();
// Word index of result i (the best first) with its start frame and score where the pointers are
// given; 65535 for a result that does not exist.
uint32_t KWS_SCH_GetResult(int32_t i, int32_t* start, int32_t* score);
int32_t KWS_SCH_GetWordTransitionPenalty();
uint32_t KWS_SCH_SetWordTransitionPenalty(int32_t penalty);
const char* KWS_SCH_GetVersion();
int32_t KWS_SCH_GetStatus();
uint32_t KWS_SCH_GetErrorCode();
// Tokens entering the next step (for tests and figures).
uint32_t KWS_SCH_GetTokenN();

#pragma once
// The keyword tree: every keyword and filler word as a chain of acoustic states, words that begin
// alike sharing their first nodes, the root's children (the start nodes) on the initial node's
// sibling chain. One tree per process.
//
// File (little-endian): A keywords, N label entries, null node Z, initial node S (uint32 each),
// two bytes of padding when N is even, the word base B (uint16), N labels (uint16: a pdf index
// below B, a word-end marker for word label - B otherwise), N siblings (uint32), then A names
// (uint32 length and the bytes with their NUL). Every index is checked at open: no query or
// search ever reaches outside the arrays.
#include <cstdint>

#include "keyword/kws_status.h"

// Largest number of label entries a tree file may hold.
constexpr uint32_t KWS_TREE_MAX_ENTRIES = 1u << 20;

uint32_t KWS_TREE_Open(const KWS_ModelParam* param);
uint32_t KWS_TREE_Reset();
// Frees the arrays and forgets a failed open, so that the next open tries again.
void KWS_TREE_Close();
const char* KWS_TREE_GetVersion();
int32_t KWS_TREE_GetStatus();
uint32_t KWS_TREE_GetErrorCode();
// Refuses (bit KWS_BAD_CONTENT) a tree whose pdf labels are not all below pdfCount; the result is
// the status word.
uint32_t KWS_TREE_CheckPdfIndexes(uint32_t pdfCount);

uint32_t KWS_TREE_GetKeywordN();
uint32_t KWS_TREE_GetTreeNodeN();
uint32_t KWS_TREE_GetInitialNodeIndex();
int32_t KWS_TREE_GetNullNodeIndex();
uint32_t KWS_TREE_GetPdfIndex(uint32_t node);
uint32_t KWS_TREE_GetSiblingNodeIndex(uint32_t node);
uint32_t KWS_TREE_GetNextNodeIndex(uint32_t node);
int32_t KWS_TREE_IsEndNode(uint32_t node);
int32_t KWS_TREE_GetWordIndex(uint32_t node);
int32_t KWS_TREE_IsStartNode(uint32_t node);

/*
 * Turns a received navigation message into the planner's own record and planning map. The message
 * type picks one of two payload layouts; the reader's typed view is checked before a field is
 * copied, and the map follows last through CopyMap. A map of the wrong size is logged and dropped
 * while the fields and the returned id stand, so a nonzero result does not prove that the map is
 * new.
 */
#include "Planner/aides/planner_navigation_data.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "catalog/navigation_service_message.h"
#include "library/grid_map.h"
#include "library/navi_print.h"

namespace {

// The map bytes of a publication whose map field starts at `offset`: the length the message
// states, but never more than its payload carries or the map field holds.
void CopyMap(AServiceMessage* message, size_t offset, int32_t statedSize, int8_t* mapData, CGridMap* map) {
    if (map == nullptr)
        return;
    // Map bytes really present: the smaller of length and capacity, less the map's offset. This is
    // negative when the payload ends before the map field.
    const int nCarried = std::min(message->GetMessagePayloadLength(), message->GetPayloadCapacity()) -
                         static_cast<int>(offset);
    // A negative stated or carried size becomes 0, so it can never be passed on as a length.
    const int nMapSize = std::max(0, std::min({statedSize, nCarried, NAVIGATION_MAP_COPY_SIZE}));
    // The first test catches a stated size that had to be cut, the second a size that is
    // consistent but not this map's, such as 0.
    if (nMapSize != statedSize || nMapSize != map->GetSizeofMapData()) {
        NAVI_Print(
            "[PLANNER_CopyNavigationData] map copy of %d bytes (%d carried) ignored, the planning map has "
            "%d\n",
            statedSize, nCarried, map->GetSizeofMapData());
        return;
    }
    map->SetCopyGridMapData(reinterpret_cast<signed char*>(mapData), nMapSize);
}

}  // namespace

int PLANNER_CommandNumber(int commandWord) {
    // Masking as unsigned drops the high half before the sign is taken: 0x10003 gives 3 and 0xFFFF
    // gives -1.
    return static_cast<int16_t>(static_cast<uint32_t>(commandWord) & 0xFFFFu);
}

int PLANNER_CopyNavigationData(AServiceMessage* message, PlannerNavigationData_t* data, CGridMap* map) {
    if (message == nullptr || data == nullptr)
        return 0;
    CNavigationServiceMessage oReader(message);
    const int nId = message->GetMessageType();
    if (nId == eNAVIGATIONSERVICE_PUBLISH_COMMANDTRANSFER) {
        NavigationCommandTransferData_t* pstTransfer = oReader.GetPublishDataTransfer();
        if (pstTransfer == nullptr)
            return 0;
        data->nCommand = pstTransfer->nCommand;
        data->nCommandType = pstTransfer->nCommandType;
        memcpy(data->astHomingPose, pstTransfer->astHomingPose, sizeof(data->astHomingPose));
        data->stRobotPose = pstTransfer->stRobotPose;
        CopyMap(message, offsetof(NavigationCommandTransferData_t, acMap), pstTransfer->nMapSize,
                pstTransfer->acMap, map);
    } else if (nId == eNAVIGATIONSERVICE_PUBLISH_RESPONSEBEHAVIOR) {
        NavigationResponseBehaviorData_t* pstResponse = oReader.GetPublishDataResponse();
        if (pstResponse == nullptr)
            return 0;
        data->nBehavior = pstResponse->nBehavior;
        data->nCondition = pstResponse->nStatus;
        memcpy(data->astHomingPose, pstResponse->astHomingPose, sizeof(data->astHomingPose));
        data->stBehaviorData = pstResponse->stData;
        data->stRobotPose = pstResponse->stRobotPose;
        data->nAccumulatedAngle = pstResponse->nAccumulatedAngle;
        data->nAccumulatedDistance = pstResponse->nAccumulatedDistance;
        CopyMap(message, offsetof(NavigationResponseBehaviorData_t, acMap), pstResponse->nMapSize,
                pstResponse->acMap, map);
    } else {
        return 0;
    }
    // Set only after the copy, so the early returns leave the id of the last accepted message.
    data->nMessageId = nId;
    return nId;
}

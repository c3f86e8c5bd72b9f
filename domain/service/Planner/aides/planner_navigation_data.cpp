#include "Planner/aides/planner_navigation_data.h"

#include <cstring>

#include "library/navi_print.h"
#include "catalog/navigation_service_message.h"
#include "library/grid_map.h"

namespace {

void CopyMap(int8_t* mapData, int mapSize, CGridMap* map) {
    if (map == nullptr)
        return;
    if (mapSize != map->GetSizeofMapData()) {
        NAVI_Print("[PLANNER_CopyNavigationData] map copy of %d bytes ignored, the planning map has %d\n",
                   mapSize, map->GetSizeofMapData());
        return;
    }
    map->SetCopyGridMapData(reinterpret_cast<signed char*>(mapData), mapSize);
}

}  // namespace

int PLANNER_CommandNumber(int commandWord) {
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
        CopyMap(pstTransfer->acMap, pstTransfer->nMapSize, map);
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
        CopyMap(pstResponse->acMap, pstResponse->nMapSize, map);
    } else {
        return 0;
    }
    data->nMessageId = nId;
    return nId;
}

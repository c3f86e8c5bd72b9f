#pragma once
// What the planning service's tests share: a port map of one node with real mailboxes for
// "/Planner" and the services it talks to, "/Planner" subscribed to the publications of "/Navi"
// and "/SLAM" and "/Event" to "PlanState"; the navigation publications built by the real
// senders; and what arrived in a mailbox.
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "catalog/navigation_service_data.h"
#include "support/received_frame.h"

class CGridMap;

namespace planner_test {

using test_support::ReceivedFrame_t;

// Builds the port map once per process, records the subscriptions and empties every mailbox.
void SetUpPlannerPortMap();
void DrainAll();

// Every frame waiting in the service's mailbox, oldest first.
std::vector<ReceivedFrame_t> TakeAll(const char* service);
// Of those, the frames with message id `id`.
std::vector<ReceivedFrame_t> TakeAll(const char* service, int id);
// The i32 payload word at `offset`; 0 beyond the payload.
int Word(const ReceivedFrame_t& frame, size_t offset);

// Hands every frame waiting in the mailbox of "/Planner" to `handler`, as the service thread
// would, oldest first. Returns the number of frames handled.
int DeliverToPlanner(const std::function<void(AServiceMessage*)>& handler);

// Homing poses 0 to 3 all unset (x = 0x7fffffff).
const XYThetaInt32_t* UnsetHomingPoses();

// Publications of "/Navi" with a copy of `map` (an empty map when null); they land in the
// mailbox of "/Planner".
void PublishCommandTransfer(int command, int commandType, CGridMap* map, XYThetaInt32_t robotPose,
                            const XYThetaInt32_t* homingPoses = UnsetHomingPoses());
void PublishResponseBehavior(int behavior, int condition, CGridMap* map, XYThetaInt32_t robotPose,
                             BehaviorData_t data = {},
                             const XYThetaInt32_t* homingPoses = UnsetHomingPoses());
// A behaviour transfer carrying `words` as its first four words.
void PublishBehaviorTransfer(int behavior, const int (&words)[4]);
// The visual-compass map rotation events of "/SLAM".
void PublishMapRotationReady(XYThetaFloat32_t transform);
void PublishMapRotationAck();

// Draws `rows` (top row first) with the lower-left cell at (0, 0): '#' PSD wall (0x09), '.'
// covered, '?' unexplored in an assigned node, 'o' observed only, 's' door sill, 'c' cliff
// (0x21), 'b' bump (0x81), '2' made passable, ' ' left alone; 'R' is covered and its centre
// is returned.
XYInt32_t DrawCells(CGridMap* map, const std::vector<std::string>& rows);
// The centre of the cell in column `col`, row `row` of a drawing.
XYInt32_t CellCentre(int col, int row);

// A message object holding one frame, for handlers called without a mailbox.
class CLocalMessage {
public:
    CLocalMessage(int id, int param, const void* payload, int length);
    AServiceMessage* Get() { return &m_oMessage; }

private:
    AServiceMessage m_oMessage;
};

}  // namespace planner_test

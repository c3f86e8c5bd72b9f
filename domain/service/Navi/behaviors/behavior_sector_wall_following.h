#pragma once
// SWF (behaviour 13): drives round the boundary of one 3 m sector before it is cleaned. Straight
// lines run from corner to corner of a five-point sequence (four sector corners, then the final
// point) with the line-following motion, which goes round obstacles with them on one side; at
// each corner the robot turns towards the next one. Walls that push the robot outside the sector
// move the corners out with it. It completes back at the final point after a long enough run and
// gives up on an island, on too many turns or too much driving, on a corner it would reach a
// second time, or when it strays too far outside; with the dock watch on it ends on the docking
// signal. It keeps the navigation map only to be constructed like the other sector behaviours.
#include <cstdint>

#include "Navi/behaviors/abehavior.h"
#include "catalog/navigation_service_data.h"
#include "library/geometry_types.h"

class CDockingSignalCheck;

class CBehaviorSectorWallFollowing : public ABehavior {
public:
    static constexpr int CORNER_COUNT = NAVIGATION_NUM_SECTOR_CORNERS;
    static constexpr int FINAL_POINT = CORNER_COUNT - 1;
    // Result of CheckDeviateSector when a margin has grown too wide: give up.
    static constexpr int TOO_FAR_OUT = CORNER_COUNT;
    // Map-viewer object of the target corners.
    static constexpr int DRAWING_ID = 2129;
    // The highest and lowest headings before the first sensor record: beyond every real heading.
    static constexpr int32_t NO_HIGHEST_HEADING = static_cast<int32_t>(0x80000002u);
    static constexpr int32_t NO_LOWEST_HEADING = 0x7fffffff;

    CBehaviorSectorWallFollowing(short number, CGridMap* map) : ABehavior(number, map) {}
    ~CBehaviorSectorWallFollowing() override;

    // A behaviour command, a motion report or a sensor record; any other message keeps it running.
    int OnMessageHandler(AServiceMessage* message) override;
    const char* GetName() override { return m_pcNameBehavior; }
    int Initialize() override;
    int Finalize() override;

    // True when |p.x - q.x| <= r and |p.y - q.y| <= r.
    static bool CheckVicinity(const XYThetaInt32_t* p, const XYThetaInt32_t* q, int r);
    // Euclidean distance in mm, single precision, truncated.
    static int GetAccumulatedDistance(XYThetaInt32_t from, XYThetaInt32_t to);
    // Direction from `from` to `to` in hundredths of a degree, truncated.
    static int GetRotationAbsoluteAngle(const XYInt32_t* to, const XYInt32_t* from);
    // Map-viewer drawings of the sector and its corners (object DRAWING_ID).
    static void DrawSectorRect(Rectangular_t rect);
    static void DrawSectorPoints(XYInt32_t point);
    static void ClearObject();

    static const char* const m_pcNameBehavior;

private:
    enum eSwfPhase_t {
        eSWF_PHASE_ROTATING = 2,
        eSWF_PHASE_START_LINE = 3,
        eSWF_PHASE_WATCH_LINE = 4,
    };
    // How far outside the sector box the robot may go on each side.
    enum eMargin_t { eMARGIN_LEFT, eMARGIN_RIGHT, eMARGIN_BOTTOM, eMARGIN_TOP, eMARGIN_COUNT };

    struct CornerRecord_t {
        Rectangular_t stSector;
        int32_t nCCWDirecion;  // 0: counter-clockwise, walls on the right; 1: clockwise, walls on the left
        XYInt32_t astCorner[CORNER_COUNT];
        XYThetaInt32_t stLastPose;
        int32_t nSectorSize;
        int32_t nCornerCount;
        int32_t nCornerIndex;  // the corner the robot is heading for
        int32_t nLastInsideIndex;
        int32_t nAccumulatedDistance;
        int32_t nStartHeading;
        int32_t nRightLimit;
        int32_t nLeftLimit;
        int32_t nWFMode;  // avoidance mode of the line motion
        int32_t anDeviationMargin[eMARGIN_COUNT];
        // Heading limits per corner index 0-3; 64 bits so that limits beyond the i32 range of
        // the accumulated heading do not wrap.
        int64_t anCornerAngle[4];
    };
    // The box spanned by corners 0 and 2.
    struct SectorBox_t {
        int64_t nMinX;
        int64_t nMaxX;
        int64_t nMinY;
        int64_t nMaxY;
    };

    int HandleCommandBehavior(AServiceMessage* message) override { return StartSWF(message); }
    int HandlePublishMotionState(AServiceMessage* message) override {
        return NotifyMotionStateChange(message);
    }
    int HandlePublishDASSensorData(AServiceMessage* message) override { return ManageSWF(message); }

    int NotifyMotionStateChange(AServiceMessage* message);
    int StartSWF(AServiceMessage* message);
    int ManageSWF(AServiceMessage* message);
    int GetSwfState();
    int StartLF();
    int MonitorLF();
    void RotateAbsoluteAngle(int cornerIndex);
    // The rotation on the spot towards `to` from `from`.
    void SendRotation(const XYInt32_t& to, const XYInt32_t& from);
    void ChangeMotionMode(int mode);

    // Corner geometry (behavior_sector_wall_following_corners.cpp).
    int GetIndexCorner();
    int GetIndexCornerSub(int* flags);
    int CheckDeviateSector();
    // Grows one margin by the robot's excess plus 100 mm: `edge` or TOO_FAR_OUT.
    int GrowMargin(int margin, int64_t excess, int edge);
    void RealignCorner();
    void InitCornerAngle();
    bool CheckSameCornerAngle(int cornerIndex);
    // True when the ended line started the rotation towards the next corner.
    bool CheckLFMotionDone();
    bool CheckReachFinalPoint();
    bool CheckPointOfInsideSector();
    bool CheckAccumulatedDistance();
    bool CheckRounding();
    bool CheckIslandRoundingForRWF();
    bool CheckIslandRoundingForLWF();
    SectorBox_t GetSectorBox() const;
    XYInt32_t GetRobotPosition() const;
    int64_t GetTurnSinceStart() const;

    bool m_bCornerAngleInitialized = false;
    XYThetaInt32_t m_stWFFirstStartPose = {};
    SensorData_t* m_pstSensorData = nullptr;
    CornerRecord_t* m_pstCorner = nullptr;
    int32_t m_nLineVelocity = 0;
    int32_t m_nHeadingThreshold = 0;
    int32_t m_nCurMotionState = 0;
    int32_t m_nCurMotionId = 0;
    int32_t m_nMotionMode = 0;
    int32_t m_nRotationTicks = 0;
    int32_t m_nHighestHeading = NO_HIGHEST_HEADING;
    int32_t m_nLowestHeading = NO_LOWEST_HEADING;
    bool m_bDockWatch = false;
    bool m_bStarted = false;
    CDockingSignalCheck* m_poDockingSignalCheck = nullptr;
};

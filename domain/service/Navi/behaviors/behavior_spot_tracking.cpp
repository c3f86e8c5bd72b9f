// The spot behaviour's geometry: the spiral's centre and turns, the virtual robot on the ideal
// spiral while the arc motion follows an obstacle or a bumping motion runs, and the tests that
// tell when the robot has left the obstacle, is walled in or has been pushed off the spiral.
#include <cmath>
#include <cstdlib>

#include "Navi/behaviors/behavior_spot.h"
#include "library/navi_print.h"

namespace {

constexpr float kDegreesPerRadian = 57.29578f;
constexpr float kFullTurn = 360.0f;
constexpr float kHalfTurn = 180.0f;
constexpr float kPitch = 120.0f;  // radius gained per turn of the spiral
constexpr int kMaximumTurns = 9;
// An obstacle met in the first turn this close to the centre is tracked against where it began.
constexpr int kNearCentreRadius = 320;
constexpr int kNearCentreAngle = 11;
constexpr int kNearCentreRadialGain = 120;
constexpr int kNearCentreInwardSlack = 10;
// The robot has left the obstacle: this far outside the virtual radius with this much bearing
// gained since the wall following began, or the larger distance in any case.
constexpr float kEscapeMargin = 5.0f;
constexpr int kEscapeBearing = 20;
constexpr float kEscapeMarginAlone = 15.0f;
// Degrees of heading per mm of radial offset when turning back onto the spiral near the centre.
constexpr int kNearCentreTurnPerMm = 3;
// Heading turned while following one obstacle that means walls all around.
constexpr int kBlockSpaceTurn = 420;
// The virtual robot during a bumping motion: one turn of the spiral in 300 records.
constexpr float kBumpHeadingStep = 1.2f;
constexpr float kBumpRadiusStep = 0.4f;
// The robot has been pushed off the spiral by more than this many mm and degrees.
constexpr int kOffSpiralGain = 15;
constexpr int kOffSpiralTurn = 30;
constexpr int kPrintPeriod = 50;

bool PrintDue(int32_t& counter) {
    if (++counter < kPrintPeriod)
        return false;
    counter = 0;
    return true;
}

}  // namespace

float CBehaviorSpot::Pi2Pi(float angle) {
    float fAngle = std::fmod(angle, kFullTurn);
    if (fAngle >= kHalfTurn)
        fAngle -= kFullTurn;
    if (fAngle <= -kHalfTurn)
        fAngle += kFullTurn;
    return fAngle;
}

int CBehaviorSpot::CurrentHeading() const {
    return m_stSensor.m_nPoseTheta / 100;
}

float CBehaviorSpot::CurrentDistance() const {
    const float fDx = static_cast<float>(m_stSensor.m_nPoseXmm - m_stCentre.nXmm);
    const float fDy = static_cast<float>(m_stSensor.m_nPoseYmm - m_stCentre.nYmm);
    return std::sqrt(fDx * fDx + fDy * fDy);
}

int CBehaviorSpot::CurrentBearing(float xFloor) const {
    float fDx = static_cast<float>(m_stSensor.m_nPoseXmm - m_stCentre.nXmm);
    const float fDy = static_cast<float>(m_stSensor.m_nPoseYmm - m_stCentre.nYmm);
    if (fDx == 0.0f && xFloor != 0.0f)
        fDx = xFloor;
    return static_cast<int>(std::atan2(fDy, fDx) * kDegreesPerRadian);
}

float CBehaviorSpot::GetCurAng(int heading) const {
    float fAngle = Pi2Pi(static_cast<float>(m_nDirection * (heading - m_nStartHeading)));
    if (fAngle < 0.0f)
        fAngle += kFullTurn;
    return fAngle;
}

int CBehaviorSpot::BearingChange(int previous, int bearing) {
    // Wrapped, so that crossing the +-180 line or 0 either way counts the few degrees moved.
    return static_cast<int>(Pi2Pi(static_cast<float>(previous - bearing)));
}

void CBehaviorSpot::GetNumTurns2() {
    const int nHeading = CurrentHeading();
    m_fTurnAngle += Pi2Pi(GetCurAng(nHeading) - GetCurAng(m_nPreviousHeading));
    m_nPreviousHeading = nHeading;
    if (std::abs(static_cast<int>(m_fTurnAngle)) <= static_cast<int>(kFullTurn))
        return;
    NAVI_Print("\n\n\n[Spot Behavior] New turn started! \n\n\n");
    m_fTurnAngle = 0.0f;
    if (!m_bShrinking) {
        if (++m_nTurnCount >= kMaximumTurns)
            m_nStep = eSPOT_TRAP;
    } else if (--m_nTurnCount < 0) {
        m_nStep = eSPOT_TRAP;
    }
}

void CBehaviorSpot::SetSpotCenter() {
    m_stStartPosition = {m_stSensor.m_nPoseXmm, m_stSensor.m_nPoseYmm};
    // Half a pitch behind the robot, where the spiral's first turn begins.
    const float fHeading = static_cast<float>(CurrentHeading()) / kDegreesPerRadian;
    const float fHalfPitch = m_fBaseRadius * 0.5f;
    m_stCentre = {
        static_cast<int32_t>(static_cast<float>(m_stSensor.m_nPoseXmm) - fHalfPitch * std::cos(fHeading)),
        static_cast<int32_t>(static_cast<float>(m_stSensor.m_nPoseYmm) - fHalfPitch * std::sin(fHeading))};
    m_nStartHeading = CurrentHeading();
    m_nPreviousHeading = m_nStartHeading;
    m_nDistance = static_cast<int>(CurrentDistance());
}

void CBehaviorSpot::SetStartWFParam() {
    const int nHeading = CurrentHeading();
    m_stWFStart = {m_stSensor.m_nPoseXmm, m_stSensor.m_nPoseYmm, nHeading};
    m_nRestartHeading = nHeading;
    m_fWallTurn = 0.0f;
    m_nWallTurnReference = nHeading;
    m_nStartWFRadius = m_nDistance;
    m_fVirtualRadius = static_cast<float>(m_nDistance);
    m_nAlpha = CurrentBearing();
    m_nPreviousBearing = m_nAlpha;
    m_stVirtualPoint = {m_stSensor.m_nPoseXmm, m_stSensor.m_nPoseYmm};
    m_fBumpTrackingHeading = static_cast<float>(nHeading);
    m_fBumpTrackingRadius = static_cast<float>(m_nStartWFRadius);
    NAVI_Print("Start WF: Alpha:%d \n", m_nAlpha);
    NAVI_Print("Start WF: X : %d  Y : %d\n", m_stWFStart.nXmm, m_stWFStart.nYmm);
    NAVI_Print("Start WF: CurHD : %d \n", nHeading);
    NAVI_Print("Start WF: CurDist : %f \n", static_cast<double>(m_fVirtualRadius));
}

bool CBehaviorSpot::StartWithObstacles() const {
    return !m_bShrinking && m_nTurnCount < 1 && m_nDistance < kNearCentreRadius;
}

void CBehaviorSpot::GetVirtualLocalization() {
    const int nBearing = CurrentBearing();
    const int nChange = BearingChange(m_nPreviousBearing, nBearing);
    const float fRadial = static_cast<float>(std::abs(nChange)) * kPitch / kFullTurn;
    m_fVirtualRadius += m_nDirection == -1 ? fRadial : -fRadial;
    const float fBearing = static_cast<float>(nBearing) / kDegreesPerRadian;
    m_stVirtualPoint = {
        static_cast<int32_t>(static_cast<float>(m_stCentre.nXmm) + m_fVirtualRadius * std::cos(fBearing)),
        static_cast<int32_t>(static_cast<float>(m_stCentre.nYmm) + m_fVirtualRadius * std::sin(fBearing))};
    m_nVirtualHeading = m_nRestartHeading - nChange;
    m_nPreviousBearing = nBearing;
    if (m_bNearCentreTrajectory)
        m_fBumpTrackingHeading = Pi2Pi(static_cast<float>(
            m_stWFStart.nHeading - kNearCentreTurnPerMm * std::abs(m_nStartWFRadius - m_nDistance)));
    if (PrintDue(m_nVirtualPrints))
        NAVI_Print("\n\n[Virtual robot's heading] %d\n\n", m_nVirtualHeading);
}

bool CBehaviorSpot::GetVirtualLocalization4() {
    const int nChange = BearingChange(m_nAlpha, CurrentBearing());
    if (nChange < kNearCentreAngle && m_nDistance <= m_nStartWFRadius + kNearCentreRadialGain &&
        (nChange >= 0 || m_nDistance <= m_nStartWFRadius + kNearCentreInwardSlack))
        return false;
    SetStartWFParam();
    return true;
}

bool CBehaviorSpot::DetectEscaping() {
    const int nChange = BearingChange(m_nAlpha, CurrentBearing(1e-7f));
    const float fDistance = CurrentDistance();
    if ((fDistance > m_fVirtualRadius + kEscapeMargin && std::abs(nChange) > kEscapeBearing) ||
        fDistance > m_fVirtualRadius + kEscapeMarginAlone) {
        NAVI_Print("\n\n\n Robot is catched!!! \nVirtualDist : (%f), RealDist(%f)\n\n\n",
                   static_cast<double>(m_fVirtualRadius), static_cast<double>(fDistance));
        return true;
    }
    m_nRestartHeading = m_nVirtualHeading;
    return false;
}

bool CBehaviorSpot::GetAccumulateAng() {
    const int nHeading = CurrentHeading();
    m_fWallTurn += Pi2Pi(GetCurAng(nHeading) - GetCurAng(m_nWallTurnReference));
    m_nWallTurnReference = nHeading;
    if (std::abs(static_cast<int>(m_fWallTurn)) <= kBlockSpaceTurn)
        return false;
    NAVI_Print("\n\n\nDetect trap situation!\n\n\n");
    m_fWallTurn = 0.0f;
    return true;
}

int CBehaviorSpot::GetRestartDirection() {
    GetVirtualLocalization();
    return m_nRestartHeading;
}

bool CBehaviorSpot::DetectBlockSpace() {
    if (!GetAccumulateAng())
        return false;
    NAVI_Print(
        "\n\n\n[DetectBlockSpace]\n1. nAlpha : %d\n2. m_stSB.nAlpha : %d\n3. nCurWFRadius : "
        "%d\nm_stAFVar.nStartWFRadius : %d\n\n\n",
        CurrentBearing(), m_nAlpha, m_nDistance, m_nStartWFRadius);
    return true;
}

void CBehaviorSpot::GetVirtualLocalization2() {
    const float fDirection = static_cast<float>(m_nDirection);
    m_fBumpTrackingHeading += kBumpHeadingStep * fDirection;
    m_fBumpTrackingRadius -= kBumpRadiusStep * fDirection;
    if (!PrintDue(m_nBumpTrackingPrints))
        return;
    // The virtual robot's bearing from the centre lies a quarter turn off its heading.
    const float fBearing = m_fBumpTrackingHeading + 90.0f * fDirection;
    const float fCos = std::cos(fBearing / kDegreesPerRadian);
    const float fSin = std::sin(fBearing / kDegreesPerRadian);
    NAVI_Print("\n\n[V] : %f [W] : %f\n\n", static_cast<double>(m_fBumpTrackingRadius),
               static_cast<double>(kBumpHeadingStep * fDirection));
    NAVI_Print("[Theta] : %f [CurHD] : %f\n\n", static_cast<double>(m_fBumpTrackingHeading),
               static_cast<double>(CurrentHeading()));
    NAVI_Print("[Vir Cur Ang 2 Center] : %f \n\n", static_cast<double>(fBearing));
    NAVI_Print("[cos]: %f [Center X]: %d [sin]: %f [Center Y]: %d\n\n", static_cast<double>(fCos),
               m_stCentre.nXmm, static_cast<double>(fSin), m_stCentre.nYmm);
    NAVI_Print("[CurDist] : %f [X] : %d [Y] : %d\n\n", static_cast<double>(CurrentDistance()),
               m_stSensor.m_nPoseXmm, m_stSensor.m_nPoseYmm);
}

bool CBehaviorSpot::MornitoringNormalSpot() {
    GetVirtualLocalization2();
    const int nGain = m_bShrinking ? m_nBumpDistance - m_nDistance : m_nDistance - m_nBumpDistance;
    // Wrapped: the virtual heading is not kept within -180..180.
    const int nTurn =
        std::abs(static_cast<int>(Pi2Pi(m_fBumpTrackingHeading - static_cast<float>(CurrentHeading()))));
    if (nGain <= kOffSpiralGain || nTurn <= kOffSpiralTurn)
        return false;
    NAVI_Print("\n\n\n[Unexpected situation] Robot is out of normal spot cleaning! Help me! \n");
    const float fBearing =
        (m_fBumpTrackingHeading + 90.0f * static_cast<float>(m_nDirection)) / kDegreesPerRadian;
    NAVI_Print(
        "[Virtual info] X: %d, y: %d, HD: %d, dist: %f \n",
        static_cast<int>(static_cast<float>(m_stCentre.nXmm) + m_fBumpTrackingRadius * std::cos(fBearing)),
        static_cast<int>(static_cast<float>(m_stCentre.nYmm) + m_fBumpTrackingRadius * std::sin(fBearing)),
        static_cast<int>(m_fBumpTrackingHeading), static_cast<double>(m_fBumpTrackingRadius));
    NAVI_Print("[Real    info] X: %d, y: %d, HD: %d, dist: %f \n", m_stSensor.m_nPoseXmm,
               m_stSensor.m_nPoseYmm, CurrentHeading(), static_cast<double>(CurrentDistance()));
    return true;
}

void CBehaviorSpot::SetNormalSpotInfo() {
    m_stBumpPose = {m_stSensor.m_nPoseXmm, m_stSensor.m_nPoseYmm, CurrentHeading()};
    m_fBumpTrackingHeading = static_cast<float>(m_stBumpPose.nHeading);
    m_nBumpDistance = m_nDistance;
    m_bBumpInfoKept = true;
}

void CBehaviorSpot::SetPosWheelDrop() {
    m_stWheelDropPose = {m_stSensor.m_nPoseXmm, m_stSensor.m_nPoseYmm, CurrentHeading()};
}

/*
 * Turns motion commands, settings and reports into frames with fixed payload layouts, and reads
 * the reports back. Each command or report lists its fields as offset, value and width, and one of
 * three helpers has WritePayload zero the payload, write the fields and then hand the message to
 * the base class to send or publish. All of them write into the payload of the message object
 * itself, so each call replaces what the previous one left there. On the receiving side the
 * getters take 32-bit words from offsets 0 and 4, and the caller must know from the message id
 * what those words mean.
 */
#include "catalog/motion_service_message.h"

#include "catalog/motion_numbers.h"

#include <cstring>
#include <initializer_list>

#include "port/port.h"

namespace {

// Three kinds of report share this topic: 0x208, 0x209 and 0x20B. Their payloads are all 8 bytes
// long, so a subscriber has to tell them apart by message id.
constexpr const char* kTopicMotionState = "MotionState";
constexpr const char* kTopicMotionFail = "WheeldropMotionFail";

// The maximum angular velocity of the absolute move that names none.
constexpr int kDefaultMoveWMax = 45;

// One payload field: `nWidth` low bytes of `nValue` at `nOffset`.
struct Field_t {
    // Counted from the start of the payload, not of the frame. Nothing checks an offset plus width
    // against the declared length, so each layout must keep its fields inside it.
    int nOffset;
    int32_t nValue;
    int nWidth;
};

Field_t I32(int offset, int32_t value) {
    return {offset, value, 4};
}

// The value is widened to 32 bits with its sign, and the two low bytes are then the 16-bit form:
// -2 becomes FF FF FF FE and goes out as FE FF.
Field_t I16(int offset, int16_t value) {
    return {offset, value, 2};
}

Field_t U8(int offset, bool value) {
    return {offset, value ? 1 : 0, 1};
}

// The three floor-sensor words of a cliff or door-sill command at `offset`.
Field_t FloorWord(int offset, const short* words, int index) {
    // The words lie two bytes apart: with offset 4, index 2 lands at 4 + 2 * 2 = 8 and fills bytes
    // 8 and 9. A null array gives zeros, so the layout stays the same without readings.
    return I16(offset + 2 * index, words == nullptr ? 0 : words[index]);
}

// The payload becomes `length` zeros with the fields written into it; false when the buffer
// cannot hold `length` bytes of payload.
bool WritePayload(AServiceMessage* message, int length, std::initializer_list<Field_t> fields) {
    // This test comes before anything is cleared, so a refused command leaves the old payload
    // untouched. It matters for a message that wraps a received frame, whose payload may be
    // shorter than the command: 8 bytes cannot take the 12 of a stop.
    if (message->GetPayloadCapacity() < length)
        return false;
    // The object may still hold the previous command. Without clearing, the gaps between fields
    // would carry its bytes.
    message->ClearPayload();
    signed char* pcPayload = message->GetPayload();
    // Frames are little-endian, so the low bytes of a value come first.
    for (const Field_t& stField : fields)
        memcpy(pcPayload + stField.nOffset, &stField.nValue, static_cast<size_t>(stField.nWidth));
    return true;
}

// Every motion command shares the id 0x203; the motion number in the parameter tells the receiver
// which layout the payload has. Returns -1 without sending when the payload does not fit,
// otherwise the result of SendMessage.
int SendMotion(AServiceMessage* message, int motion, int length, std::initializer_list<Field_t> fields) {
    if (!WritePayload(message, length, fields))
        return -1;
    return message->SendMessage(eMOTIONSERVICE_MOTION_COMMAND, motion, length, IPort::IPORT_INFINITE_TIMEOUT);
}

// For requests whose whole content is the id and the parameter. The empty field list leaves the
// declared bytes at zero, and a length of 0 sends no payload.
int SendRequest(AServiceMessage* message, int id, int param, int length) {
    if (!WritePayload(message, length, {}))
        return -1;
    return message->SendMessage(static_cast<unsigned short>(id), param, length,
                                IPort::IPORT_INFINITE_TIMEOUT);
}

// Like SendMotion, but addressed by topic and with an id and parameter chosen by the caller. A
// payload that does not fit gives -1 and nothing is published.
int PublishReport(AServiceMessage* message, const char* topic, int id, int param, int length,
                  std::initializer_list<Field_t> fields) {
    if (!WritePayload(message, length, fields))
        return -1;
    return message->PublishMessage(topic, static_cast<unsigned short>(id), param, length);
}

// Mode settings declare four payload bytes that carry nothing.
constexpr int kSettingLength = 4;

}  // namespace

int CMotionServiceMessage::Stop(int timeMs, int origin) {
    return SendMotion(this, eMOTION_STOP, 12, {I32(0, timeMs), I32(4, origin)});
}

int CMotionServiceMessage::MoveByVelocity(int v, int w, int flag) {
    return SendMotion(this, eMOTION_MOVE_BY_VELOCITY, 16, {I32(0, v), I32(4, w), I32(8, flag)});
}

// The payload starts with wMax, not with the angle that comes first in the arguments. The first 20
// bytes match the relative rotation; the unwind flag at offset 20 is what makes this one 24 bytes
// long.
int CMotionServiceMessage::RotateToAbsoluteAngle(int angle, int wMax, int timeOut, int avoidanceMode,
                                                 int disabledEmergencyMotions, bool unwind) {
    return SendMotion(this, eMOTION_ABS_ROTATE, 24,
                      {I32(0, wMax), I32(4, angle), I32(8, timeOut), I32(12, avoidanceMode),
                       I32(16, disabledEmergencyMotions), U8(20, unwind)});
}

int CMotionServiceMessage::RotateToRelativeAngle(int angle, int wMax, int timeOut, int avoidanceMode,
                                                 int disabledEmergencyMotions) {
    return SendMotion(this, eMOTION_REL_ROTATE, 20,
                      {I32(0, wMax), I32(4, angle), I32(8, timeOut), I32(12, avoidanceMode),
                       I32(16, disabledEmergencyMotions)});
}

// Two words are written but 12 bytes are declared, so bytes 8 to 11 go out as zeros.
int CMotionServiceMessage::MoveByJoydrive(int v, int w) {
    return SendMotion(this, eMOTION_JOY_DRIVE, 12, {I32(0, v), I32(4, w)});
}

int CMotionServiceMessage::FollowWall(int wallDistance, int vMax, int mode, int timeOut, int option,
                                      bool islandEscaping, int start) {
    return SendMotion(this, eMOTION_WALL_FOLLOWING, 32,
                      {I32(0, vMax), I32(4, wallDistance), I32(8, mode), I32(12, timeOut), I32(16, option),
                       U8(20, islandEscaping), I32(24, start)});
}

// Payload order differs from argument order: vMax, the seventh argument, comes first, and
// headingThreshold goes between the margins and the avoidance mode. The two flags take single
// bytes at 48 and 56, and the bytes around them stay zero up to the length of 60.
int CMotionServiceMessage::FollowLine(int startX, int startY, int endX, int endY, int rightMargin,
                                      int leftMargin, int vMax, int avoidanceMode, int spare, int timeOut,
                                      int headingThreshold, bool sideChoice, int approach, bool spareFlag) {
    return SendMotion(
        this, eMOTION_LINE_FOLLOWING, 60,
        {I32(0, vMax), I32(4, startX), I32(8, startY), I32(12, endX), I32(16, endY), I32(20, rightMargin),
         I32(24, leftMargin), I32(28, headingThreshold), I32(32, avoidanceMode), I32(36, spare),
         I32(40, timeOut), I32(44, approach), U8(48, sideChoice), U8(56, spareFlag)});
}

// Takes one argument more than the overload below, namely wMax after vMax. Integers and flags
// convert to each other silently, so a call that drops one argument still compiles, picks the
// other overload and shifts the values after vMax.
int CMotionServiceMessage::MoveToAbsolutePose(int x, int y, int vMax, int wMax, int avoidanceMode, int spare,
                                              int skipInitialTurn, int timeOut, bool sideChoice,
                                              int slowApproach, bool spareFlag) {
    return SendMotion(this, eMOTION_ABS_MOVE, 44,
                      {I32(0, vMax), I32(4, wMax), I32(8, x), I32(12, y), I32(16, avoidanceMode),
                       I32(20, spare), I32(24, skipInitialTurn), I32(28, timeOut), I32(32, slowApproach),
                       U8(36, sideChoice), U8(37, spareFlag)});
}

int CMotionServiceMessage::MoveToAbsolutePose(int x, int y, int vMax, int avoidanceMode, int spare,
                                              int skipInitialTurn, int timeOut, bool sideChoice,
                                              int slowApproach, bool spareFlag) {
    return MoveToAbsolutePose(x, y, vMax, kDefaultMoveWMax, avoidanceMode, spare, skipInitialTurn, timeOut,
                              sideChoice, slowApproach, spareFlag);
}

// The number of arguments selects the motion: seven give motion 8, five give motion 9 below. This
// layout has the 44 bytes of the absolute move, but the words from 24 to 35 stay zero and the flag
// sits at 36.
int CMotionServiceMessage::MoveToRelativePose(int forward, int lateral, int vMax, int avoidanceMode,
                                              int spare, int timeOut, bool flag) {
    return SendMotion(this, eMOTION_REL_MOVE, 44,
                      {I32(0, vMax), I32(4, forward), I32(8, lateral), I32(12, avoidanceMode), I32(16, spare),
                       I32(20, timeOut), U8(36, flag)});
}

// Speed goes before distance in the payload, the reverse of the arguments: a call with distance
// -101 and speed 102 puts 102 at offset 0 and -101 at offset 4.
int CMotionServiceMessage::MoveToRelativePose(int distance, int speed, int timeOut,
                                              int disabledEmergencyMotions, int timedRun) {
    // Offset 16 is the avoidance mode, always 0 for the move forward.
    return SendMotion(this, eMOTION_MOVE_FORWARD, 24,
                      {I32(0, speed), I32(4, distance), I32(8, timeOut), I32(12, disabledEmergencyMotions),
                       I32(16, 0), I32(20, timedRun)});
}

// The longest command: its 112 bytes equal PAYLOAD_CAPACITY, so a longer layout needs a larger
// capacity or it is refused with -1. The fields are sparse; bytes 0 to 7, 20 to 35 and 64 to 83,
// among others, go out as zeros.
int CMotionServiceMessage::FollowArc(int centreX, int centreY, int startHeading, bool shrinking,
                                     int direction, int arcState, int turns, int previousAngle,
                                     bool takePreviousAngle, int avoidanceMode, bool reinitialise) {
    return SendMotion(this, eMOTION_ARC_FOLLOWING, 112,
                      {I32(8, centreX), I32(12, centreY), I32(16, startHeading), I32(36, avoidanceMode),
                       U8(48, shrinking), I32(52, direction), I32(60, arcState), I32(84, turns),
                       U8(96, reinitialise), I32(100, previousAngle), U8(104, takePreviousAngle)});
}

int CMotionServiceMessage::DoBumpingMotion(int bumpBits, int avoidanceMode, bool allClear, bool option,
                                           int motionNumber) {
    return SendMotion(
        this, eMOTION_BUMPING, 20,
        {I32(0, bumpBits), I32(4, avoidanceMode), U8(8, allClear), U8(9, option), I32(16, motionNumber)});
}

// The three words fill bytes 4 to 9, so the active flag follows directly at 10. Bytes 11 to 15
// stay zero, which puts the sill start on a four-byte boundary at 16.
int CMotionServiceMessage::DoCliffMotion(int avoidanceMode, const short* cliffWords, bool active,
                                         XYInt32_t sillStart, int motionNumber, int fullManoeuvre) {
    return SendMotion(this, eMOTION_CLIFF, 32,
                      {I32(0, avoidanceMode), FloorWord(4, cliffWords, 0), FloorWord(4, cliffWords, 1),
                       FloorWord(4, cliffWords, 2), U8(10, active), I32(16, sillStart.nXmm),
                       I32(20, sillStart.nYmm), I32(24, motionNumber), I32(28, fullManoeuvre)});
}

int CMotionServiceMessage::DoWheelDropMotion(bool left, bool right, int avoidanceMode, int possible) {
    return SendMotion(this, eMOTION_WHEEL_DROP, 16,
                      {I32(0, avoidanceMode), U8(4, left), U8(5, right), I32(8, possible)});
}

// The avoidance mode goes first although noClimb is the first argument. The words start at 16 here
// instead of 4 and end at byte 21.
int CMotionServiceMessage::DoDoorsillMotion(int noClimb, int avoidanceMode, int motionState,
                                            const short* cliffWords, bool active) {
    return SendMotion(
        this, eMOTION_DOORSILL, 28,
        {I32(0, avoidanceMode), I32(4, noClimb), U8(8, active), I32(12, motionState),
         FloorWord(16, cliffWords, 0), FloorWord(16, cliffWords, 1), FloorWord(16, cliffWords, 2)});
}

int CMotionServiceMessage::DoMotorErrorMotion() {
    return SendMotion(this, eMOTION_MOTOR_ERROR, 0, {});
}

// Sends number 16, which reaches no motion object. The arguments are reordered in the payload: a7,
// a1, a2, a5, a6, a3, a4, then a8 to a10.
int CMotionServiceMessage::FollowCircle(int a1, int a2, int a3, int a4, int a5, int a6, int a7, int a8,
                                        int a9, int a10) {
    return SendMotion(this, eMOTION_UNUSED_16, 44,
                      {I32(0, a7), I32(4, a1), I32(8, a2), I32(12, a5), I32(16, a6), I32(20, a3), I32(24, a4),
                       I32(28, a8), I32(32, a9), I32(36, a10)});
}

int CMotionServiceMessage::StartTestMode1() {
    return SendMotion(this, eMOTION_TEST_MODE_1, 0, {});
}

int CMotionServiceMessage::StartTestMode2() {
    return SendMotion(this, eMOTION_TEST_MODE_2, 0, {});
}

int CMotionServiceMessage::RequestMotionState() {
    return SendRequest(this, eMOTIONSERVICE_REQUEST_MOTIONSTATE, 0, 0);
}

int CMotionServiceMessage::Pause() {
    return SendRequest(this, eMOTIONSERVICE_PAUSE, 0, 0);
}

int CMotionServiceMessage::Resume() {
    return SendRequest(this, eMOTIONSERVICE_RESUME, 0, 0);
}

int CMotionServiceMessage::SetBumping(int value) {
    return SendRequest(this, eMOTIONSERVICE_SET_BUMPING, value, 0);
}

int CMotionServiceMessage::SetSafeMode(int mode) {
    return SendRequest(this, eMOTIONSERVICE_SET_SAFEMODE, mode, kSettingLength);
}

int CMotionServiceMessage::SetCleaningMode(int mode) {
    return SendRequest(this, eMOTIONSERVICE_SET_CLEANINGMODE, mode, kSettingLength);
}

int CMotionServiceMessage::SetMopAttachmentCondition(int condition) {
    return SendRequest(this, eMOTIONSERVICE_SET_MOPCONDITION, condition, kSettingLength);
}

int CMotionServiceMessage::SetSpotMode(int mode) {
    return SendRequest(this, eMOTIONSERVICE_SET_SPOTMODE, mode, kSettingLength);
}

int CMotionServiceMessage::SetDoorsillClimbingMotionEnable(int enable) {
    return SendRequest(this, eMOTIONSERVICE_SET_DOORSILLCLIMBINGMOTION, enable, kSettingLength);
}

int CMotionServiceMessage::PublishMotionState(int motion, int state) {
    return PublishReport(this, kTopicMotionState, eMOTIONSERVICE_PUBLISH_MOTIONSTATE, 0, 8,
                         {I32(0, motion), I32(4, state)});
}

// The state takes the first word, where a motion state report has the motion number, and the
// second word is zero. GetMotionID on this report therefore returns the docking-station state.
int CMotionServiceMessage::PublishDockingStationState(int state) {
    return PublishReport(this, kTopicMotionState, eMOTIONSERVICE_PUBLISH_DOCKINGSTATIONSTATE, 0, 8,
                         {I32(0, state)});
}

// The code travels twice, as the parameter and as the payload word. With 4 bytes of payload there
// is no second word, so GetMotionState gives 0.
int CMotionServiceMessage::PublishMotionFailure(int code) {
    return PublishReport(this, kTopicMotionFail, eMOTIONSERVICE_PUBLISH_MOTIONFAIL, code, 4, {I32(0, code)});
}

// The flag is one byte at offset 4 with zeros after it, so GetMotionState reads it as 0 or 1.
int CMotionServiceMessage::PublishMotionReverseState(int motion, bool reversing) {
    return PublishReport(this, kTopicMotionState, eMOTIONSERVICE_PUBLISH_REVERSESTATE, 0, 8,
                         {I32(0, motion), U8(4, reversing)});
}

int CMotionServiceMessage::ReadInt(int offset) {
    // The whole word must fit: offset 4 needs 8 bytes, so a 4-byte payload gives 0. That 0 looks
    // the same as a real one, such as the stop motion or the running state.
    if (GetPayloadCapacity() < offset + static_cast<int>(sizeof(int32_t)))
        return 0;
    int32_t nValue = 0;
    // Copying bytes avoids an int access at an address that may not be aligned for it.
    memcpy(&nValue, GetPayload() + offset, sizeof(nValue));
    return nValue;
}

int CMotionServiceMessage::GetMotionID() {
    return ReadInt(0);
}

int CMotionServiceMessage::GetMotionState() {
    return ReadInt(4);
}

int CMotionServiceMessage::GetDockingStationState() {
    return ReadInt(0);
}

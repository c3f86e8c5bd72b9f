/*
 * Turns each jig request into one message to the receiver through two private helpers. SendRecord
 * carries a fixed-size struct as payload, SendRequest carries the id alone, and the callers get
 * SendMessage's result back unchanged. A connector takes a longer path: the sender looks it up in
 * the port map and sends a node id, and JigGetConnector on the receiving side turns that id back
 * into a connector through its own port map. Both lookups depend on the CPortMap singleton having
 * been built first.
 */
#include "catalog/jig_service_message.h"

#include <cstring>

#include "config/port_map.h"
#include "osal/debug.h"
#include "port/port.h"

namespace {

// The id of the node that the local node's direct link with `connector` reaches; 0 when the
// connector is no such link (relays only borrow the connector of a direct link).
int32_t ConnectorHandle(IConnect* connector) {
    if (connector == nullptr)
        return 0;
    CPortMap* poMap = CPortMap::GetInstance();
    const CConnectMap* poConnects = poMap->GetConnectMap();
    if (poConnects == nullptr)
        return 0;
    // The map is keyed by node name and searched by connector, so each lookup is a linear walk. A
    // relay entry can hold the same connector as the direct link it runs over. Without the IsRelay
    // test, a connector shared by "/Fixture" (id 263) and "/Relay" (id 8) could yield either id,
    // depending on map order.
    for (const auto& connect : *poConnects) {
        if (connect.second->GetConnect() == connector && !connect.second->IsRelay())
            return poMap->GetNodeId(connect.first.c_str());
    }
    return 0;
}

}  // namespace

int CJigServiceMessage::SendRecord(eJigServiceMessage_t id, const void* data, int length) {
    if (data == nullptr)
        return -1;
    return SendMessage(static_cast<unsigned short>(id), 0, data, length, IPort::IPORT_INFINITE_TIMEOUT);
}

int CJigServiceMessage::SendRequest(eJigServiceMessage_t id) {
    return SendMessage(static_cast<unsigned short>(id), 0, 0, IPort::IPORT_INFINITE_TIMEOUT);
}

int CJigServiceMessage::JigSendFakeRawSensorData(SensorRawData_t* data) {
    return SendRecord(eJIGSERVICE_FAKE_RAW_SENSOR_DATA, data, sizeof(SensorRawData_t));
}

int CJigServiceMessage::JigSendMotorControl(JigMotorControlData_t* data) {
    return SendRecord(eJIGSERVICE_MOTOR_CONTROL, data, sizeof(JigMotorControlData_t));
}

int CJigServiceMessage::JigSendUIControl(JigUIControlData_t* data) {
    return SendRecord(eJIGSERVICE_UI_CONTROL, data, sizeof(JigUIControlData_t));
}

int CJigServiceMessage::JigSendCameraControl(JigCameraControlData_t* data) {
    return SendRecord(eJIGSERVICE_CAMERA_CONTROL, data, sizeof(JigCameraControlData_t));
}

int CJigServiceMessage::JigSendSetRTCControl(JigRTCData_t* data) {
    return SendRecord(eJIGSERVICE_SET_RTC, data, sizeof(JigRTCData_t));
}

int CJigServiceMessage::JigSendConnector(IConnect* connector) {
    const int32_t nHandle = ConnectorHandle(connector);
    // ConnectorHandle reports "no such link" as 0, so node ids that are zero or negative cannot be
    // sent as handles. JigGetConnector applies the same limit on arrival.
    if (nHandle <= 0)
        return -1;
    return SendRecord(eJIGSERVICE_CONNECTOR, &nHandle, sizeof(nHandle));
}

IConnect* CJigServiceMessage::JigGetConnector() {
    // The id is checked first because other jig records also hold four or more bytes and would be
    // misread as a handle. The length and the capacity must both cover the four bytes that memcpy
    // reads below.
    if (GetMessageType() != eJIGSERVICE_CONNECTOR ||
        GetMessagePayloadLength() < static_cast<int>(sizeof(int32_t)) ||
        GetPayloadCapacity() < static_cast<int>(sizeof(int32_t))) {
        return nullptr;
    }
    int32_t nHandle = 0;
    // Copying the bytes avoids assuming that the payload is aligned for an int32_t. The value is
    // in the sender's byte order, so both ends must agree on it.
    memcpy(&nHandle, GetPayload(), sizeof(nHandle));
    CPortMap* poMap = CPortMap::GetInstance();
    // A handle that is not positive skips the name lookup. The name is the bridge between the
    // processes: id 263 becomes "/Fixture", and that name selects this process's own connector.
    const char* pcNode = nHandle > 0 ? poMap->GetNodeName(nHandle) : nullptr;
    return pcNode == nullptr ? nullptr : poMap->GetConnectPort(pcNode);
}

int CJigServiceMessage::JigGetSetSendData() {
    // The unit test compares this text exactly, as it does the one in JigConnectEnd, so a changed
    // wording must be changed there too.
    DEBG_Print(eDEBG_INFO, "CJigServiceMassage : eJIGSERVICE_START_SEND_SENSOR_DATA\n");
    return SendRequest(eJIGSERVICE_START_SEND_SENSOR_DATA);
}

int CJigServiceMessage::JigGetRTCDATA() {
    return SendRequest(eJIGSERVICE_GET_RTC);
}

int CJigServiceMessage::JigGetVERDATA() {
    return SendRequest(eJIGSERVICE_GET_VERSION);
}

int CJigServiceMessage::JigGetCameraResultDATA() {
    return SendRequest(eJIGSERVICE_GET_CAMERA_RESULT);
}

int CJigServiceMessage::JigGetCameraImageDATA() {
    return SendRequest(eJIGSERVICE_GET_CAMERA_IMAGE);
}

int CJigServiceMessage::JigConnectEnd() {
    DEBG_Print(eDEBG_INFO, "CJigServiceMassage : eJIGSERVICE_CONNECT_END_MSG\n");
    return SendRequest(eJIGSERVICE_CONNECT_END_MSG);
}

int CJigServiceMessage::JigVoiceRecordingStart() {
    return SendRequest(eJIGSERVICE_VOICE_RECORDING_START);
}

int CJigServiceMessage::JigVoiceSetNoiseMode() {
    return SendRequest(eJIGSERVICE_VOICE_SET_NOISE_MODE);
}

int CJigServiceMessage::JigVoiceSetSilenceMode() {
    return SendRequest(eJIGSERVICE_VOICE_SET_SILENCE_MODE);
}

int CJigServiceMessage::JigSetProductInformation() {
    return SendRequest(eJIGSERVICE_SET_PRODUCT_INFORMATION);
}

int CJigServiceMessage::JigInitializeBlackBox() {
    return SendRequest(eJIGSERVICE_INITIALIZE_BLACKBOX);
}

int CJigServiceMessage::JigCheckNational() {
    return SendRequest(eJIGSERVICE_CHECK_NATIONAL);
}

int CJigServiceMessage::JigLocalGetWifiInfo() {
    return SendRequest(eJIGSERVICE_LOCAL_GET_WIFI_INFO);
}

int CJigServiceMessage::JigLocalMakeJigOkFile() {
    return SendRequest(eJIGSERVICE_LOCAL_MAKE_JIGOK_FILE);
}

int CJigServiceMessage::JigLocalReboot() {
    return SendRequest(eJIGSERVICE_LOCAL_REBOOT);
}

int CJigServiceMessage::JigLocalRunAPMode() {
    return SendRequest(eJIGSERVICE_LOCAL_RUN_AP_MODE);
}

/*
 * Serves a camera through messages: a request makes it read an image or the camera's state from
 * the driver and publish it on a topic, while the set messages are turned into driver controls.
 * OnInitialize creates the driver and the message object, OnStart opens the camera and OnFinalize
 * closes and drops both. The handlers check these objects for null, so a request outside that span
 * does nothing. One image buffer is reused from grab to grab.
 */
#include "Camera/camera_service.h"

#include <cstring>

#include "driver/camera_device_driver.h"
#include "osal/debug.h"
#include "registry/class_entry.h"

REGISTER_CLASS_FOR_NAME(IService, CCameraService);

namespace {

// The size of one full image, used as the length asked of the driver for each grab.
constexpr int kPixelBytes = CAMERA_IMAGE_WIDTH * CAMERA_IMAGE_HEIGHT * CAMERA_IMAGE_BYTES_PER_PIXEL;

}  // namespace

CCameraService::CCameraService() : m_nGrabInterval(-1), m_stGrabImage{} {}

CCameraService::~CCameraService() = default;

// Gives the fallback when the parameter is not set, so the topic names below are usable without
// any configuration.
const char* CCameraService::Parameter(const char* name, const char* absent) {
    const char* pcValue = GetParameterValue(name);
    return pcValue != nullptr ? pcValue : absent;
}

int CCameraService::OnInitialize() {
    DEBG_Print(eDEBG_INFO, "CCameraService::OnInitialize(void)\n");
    m_poCameraDriver = std::make_unique<CCameraDeviceDriver>();
    m_poCameraMessage = std::make_unique<CCameraServiceMessage>(GetName(), GetName());
    m_pszGrabImageTopic = Parameter("CameraGrabImage", "CameraGrabImage");
    m_pszCameraStateTopic = Parameter("CameraState", "CameraState");
    m_nGrabInterval = -1;
    return 0;
}

// Missing parameters and a camera that does not open are reported in the log, and the start still
// returns 0; the service goes on answering messages.
int CCameraService::OnStart() {
    const char* pcDevice = GetParameterValue("CameraDeviceName");
    if (pcDevice == nullptr) {
        DEBG_Print(eDEBG_ERROR, "[%s] : Cannot Find CameraDeviceName in Parameter File\n", "OnStart");
        DEBG_AssertFailed("pszCamDeviceName", "OnStart", __LINE__);
    }
    const char* pcInitFile = GetParameterValue("CameraInitFileName");
    if (pcInitFile == nullptr)
        DEBG_Print(eDEBG_ERROR, "[%s] : Cannot Find CameraInitFileName in Parameter File\n", "OnStart");
    // The driver is given the same width and height that the published images carry.
    const CameraInfo_t stInfo = {CAMERA_IMAGE_WIDTH, CAMERA_IMAGE_HEIGHT, 0};
    // Said once here; every later grab then reports the closed camera through the driver.
    if (m_poCameraDriver != nullptr && m_poCameraDriver->Open(pcDevice, pcInitFile, &stInfo) != 0)
        DEBG_Print(eDEBG_ERROR, "%s: the camera %s could not be opened\n", GetName(),
                   pcDevice != nullptr ? pcDevice : "(none)");
    // These fields are set once for the reused buffer; Grab changes the width and height just for
    // the length of a failed publish.
    m_stGrabImage.nWidth = CAMERA_IMAGE_WIDTH;
    m_stGrabImage.nHeight = CAMERA_IMAGE_HEIGHT;
    m_stGrabImage.nBytesPerPixel = CAMERA_IMAGE_BYTES_PER_PIXEL;
    DEBG_Print(eDEBG_INFO, "CCameraService::OnStart\n");
    return 0;
}

int CCameraService::OnStop() {
    return 0;
}

int CCameraService::OnFinalize() {
    // The device is closed before its driver object is dropped. The null check lets this run
    // without an OnInitialize before it, or twice.
    if (m_poCameraDriver != nullptr)
        m_poCameraDriver->Close();
    m_poCameraDriver.reset();
    m_poCameraMessage.reset();
    return 0;
}

// No image is read here. The grab is sent as a request, and the reading is done in OnMessage when
// eCAMERASERVICE_REQUEST_GRAB arrives.
void CCameraService::OnNotify(void*) {
    if (m_poCameraMessage != nullptr)
        m_poCameraMessage->SendRequestGrab();
}

void CCameraService::Grab() {
    if (m_poCameraDriver == nullptr || m_poCameraMessage == nullptr)
        return;
    // The pixels go straight into the message structure, which saves a copy before publishing.
    const int nRead = m_poCameraDriver->Read(reinterpret_cast<char*>(m_stGrabImage.aucPixel), kPixelBytes, 0);
    if (nRead < 0) {
        // No image: its one client takes a zero size as a failed grab.
        m_stGrabImage.nWidth = 0;
        m_stGrabImage.nHeight = 0;
    }
    m_poCameraMessage->PublishGrabImage(m_pszGrabImageTopic.c_str(), &m_stGrabImage);
    // The buffer serves the next grab too; without this, one failed read would make all later
    // images look failed.
    m_stGrabImage.nWidth = CAMERA_IMAGE_WIDTH;
    m_stGrabImage.nHeight = CAMERA_IMAGE_HEIGHT;
}

// Gain, power and exposure are asked of the driver at each request, while the size comes from the
// constants. The answers are the return values of Control, narrowed to 16 bits; nValue is merely
// the argument it needs.
void CCameraService::PublishState() {
    if (m_poCameraDriver == nullptr || m_poCameraMessage == nullptr)
        return;
    int16_t nValue = 0;
    CamearaServiceState_t stState;
    stState.nGain = static_cast<int16_t>(m_poCameraDriver->Control(eCAMERA_GET_GAIN, &nValue));
    stState.nPower = static_cast<int16_t>(m_poCameraDriver->Control(eCAMERA_GET_POWER, &nValue));
    stState.nExposureTime = static_cast<int16_t>(m_poCameraDriver->Control(eCAMERA_GET_EXPOSURE, &nValue));
    stState.nWidth = CAMERA_IMAGE_WIDTH;
    stState.nHeight = CAMERA_IMAGE_HEIGHT;
    stState.nReserved = 0;
    m_poCameraMessage->PublishCameraState(m_pszCameraStateTopic.c_str(), &stState);
}

int CCameraService::OnMessage(AServiceMessage* message) {
    // Framework messages other than user ones are passed over, as is everything before
    // OnInitialize and after OnFinalize. The result is 0 in each case, so a caller cannot tell a
    // handled message from an ignored one.
    if (message == nullptr || message->GetMessageFrameworkType() != eMSGTYPE_FRAME_USER ||
        m_poCameraDriver == nullptr)
        return 0;
    // Wraps the incoming message to read its values; publishing goes through m_poCameraMessage
    // instead.
    CCameraServiceMessage received(message);
    int16_t nValue = 0;
    switch (message->GetMessageType()) {
        case eCAMERASERVICE_REQUEST_GRAB:
            Grab();
            break;
        case eCAMERASERVICE_REQUEST_CAMSTATE:
            PublishState();
            break;
        case eCAMERASERVICE_REQUEST_GRAB_CONTINUOUS:
            m_nGrabInterval = received.GetGrabIntevalFromMessage();
            break;
        case eCAMERASERVICE_SET_GAIN:
            nValue = received.GetGainFromMessage();
            m_poCameraDriver->Control(eCAMERA_SET_GAIN, &nValue);
            break;
        // Any value other than 0 switches the camera on. The choice lies in the control code
        // itself, so nValue stays 0 here.
        case eCAMERASERVICE_SET_CAMPOWER:
            m_poCameraDriver->Control(
                received.GetCamPowerFromMessage() != 0 ? eCAMERA_POWER_ON : eCAMERA_POWER_OFF, &nValue);
            break;
        case eCAMERASERVICE_SET_EXPOSURETIME:
            nValue = received.GetExposureTimeFromMessage();
            m_poCameraDriver->Control(eCAMERA_SET_EXPOSURE, &nValue);
            break;
        case eCAMERASERVICE_SET_FRAMERATE:
            nValue = received.GetFrameRateFromMessage();
            m_poCameraDriver->Control(eCAMERA_SET_FRAME_RATE, &nValue);
            break;
        case eCAMERASERVICE_SET_AVGINTENSITY:
            nValue = received.GetAvgIntensityFromMessage();
            DEBG_Print(eDEBG_INFO, "Camera intensity control : %d\n", nValue);
            m_poCameraDriver->Control(eCAMERA_CONTROL_INTENSITY, &nValue);
            break;
        default:
            break;
    }
    return 0;
}

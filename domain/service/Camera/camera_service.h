#pragma once
// The camera service "/Camera": owns the ceiling camera through its driver, grabs one frame per
// request (0x903) and publishes it on the grab topic (0x909), reports the camera state (0x904 ->
// 0x90A) and passes gain, power, exposure, frame-rate and average-intensity requests to the
// driver. A failed grab publishes the record with width and height 0: no image, never the
// previous frame again.
//
// Parameters: "CameraDeviceName" and "CameraInitFileName" (robot paths), "CameraGrabImage" and
// "CameraState" (the topics; those names when absent).
#include <memory>
#include <string>

#include "catalog/camera_service_message.h"
#include "service/aservice.h"
#include "service/inotify.h"

class CCameraDeviceDriver;

class CCameraService : public AService, public INotify {
public:
    CCameraService();
    ~CCameraService() override;

    int OnInitialize() override;
    int OnStart() override;
    int OnStop() override;
    int OnFinalize() override;
    int OnMessage(AServiceMessage* message) override;
    // Grabs on the service's own thread: sends itself a grab request.
    void OnNotify(void* argument) override;

private:
    void Grab();
    void PublishState();
    const char* Parameter(const char* name, const char* absent);

    std::unique_ptr<CCameraDeviceDriver> m_poCameraDriver;
    std::unique_ptr<CCameraServiceMessage> m_poCameraMessage;
    std::string m_pszGrabImageTopic;
    std::string m_pszCameraStateTopic;
    int m_nGrabInterval;
    CameraServiceGrabImage_t m_stGrabImage;
};

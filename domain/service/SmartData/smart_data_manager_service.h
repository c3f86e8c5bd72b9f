#pragma once
// The data link "/SmartData": the robot's file channel to the phone on port 4005. On request of
// the smart-control service it sends diaries, map snapshots, the diary summary and the black-box
// archive, and publishes the newest diary abstract; it receives the files the client uploads
// (the update program and its MD5 companion) and reports their check on "SmartDataMessage".
#include <memory>
#include <string>

#include "library/icommunication_worker_notify.h"
#include "service/aservice.h"

class CCommunicationWorker;
class CFileManager;
class CSmartDataManagerServiceMessage;

class CSmartDataManagerService : public AService, public ICommunicationWorkerNotify {
public:
    static constexpr unsigned short DATA_PORT = 4005;
    // Where the archive is built: never inside the folder it packs.
    static constexpr const char* ARCHIVE_FOLDER = "/usr/tmp/";

    CSmartDataManagerService() = default;
    ~CSmartDataManagerService() override;

    static IService* CreateForName();

    int OnInitialize() override;
    int OnStart() override;
    int OnStop() override;
    int OnFinalize() override;
    int OnMessage(AServiceMessage* message) override;

    int OnCWConnect() override;
    int OnCWDisconnect() override;
    int OnCWRecvNotify(void* frame, unsigned int size) override;

private:
    void SendRecentAbstract();
    // True when the archive was built and sent; answers the client either way.
    bool SendTotalBlackboxArchive();
    void SendJSONMessageToClient(const char* text);

    // One message object per thread: the service thread's requests and the link's notices.
    std::unique_ptr<CSmartDataManagerServiceMessage> m_poMessage;
    std::unique_ptr<CSmartDataManagerServiceMessage> m_poLinkMessage;
    CCommunicationWorker* m_poDataConector = nullptr;
    std::unique_ptr<CFileManager> m_poFileManager;
};

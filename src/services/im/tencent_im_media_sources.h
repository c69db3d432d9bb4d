#pragma once

#include "models/im/im_message.h"
#include "models/im/im_message_contents.h"

#include <qcoro/qcorotask.h>

#include <memory>

class TencentImAccount;
struct ImVoiceDownloads;

// The local files of received files and voices for the chat client. Received media is fetched by the SDK into the
// user's private attachment folder under a temporary name and renamed once complete; a local path a message names
// is used only when the message is the user's own or the path lies inside that folder. One voice download per
// account, epoch and voice at a time.
class TencentImMediaSources final {
public:
    explicit TencentImMediaSources(TencentImAccount &account);
    ~TencentImMediaSources();

    [[nodiscard]] QCoro::Task<ImFileContent> resolveFileOpenSource(ImMessage message);
    [[nodiscard]] QCoro::Task<ImVoiceContent> resolveVoicePlaybackSource(ImMessage message);

private:
    TencentImAccount &m_account;
    std::unique_ptr<ImVoiceDownloads> m_voiceDownloads;
};

#pragma once

#include "services/im/chat_attachment_saver.h"
#include "viewmodels/messages/received_file_details.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>

// The dialogs and the save that the conversation screen's sending and file handling show. The page hands in
// the real ones; each is optional, and a missing one behaves like a dialog closed at once.
struct ConversationSendingHooks final {
    // The failure dialog ("消息未发送", the body, "知道了"); completes once it closed.
    std::function<QCoro::Task<void>(QString body)> showFailure;
    // The received-file dialog; the user's choice, close when dismissed.
    std::function<QCoro::Task<ReceivedFileChoice>(ReceivedFileDetails details)> showFileDetails;
    // Asked before a file that may run as a program is opened; true to open it all the same.
    std::function<QCoro::Task<bool>(QString fileName)> confirmOpenProgram;
    // Saves where the user picks; false when the user cancelled.
    std::function<QCoro::Task<bool>(ChatAttachmentSaveRequest request)> saveAttachment;
};

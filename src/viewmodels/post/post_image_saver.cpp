/*
 * Builds the function that saves a post image by way of the chat attachment save routine. The
 * provider binds the session's user id into it, and each call turns that id, the message config's
 * size limits and the anchor's save dialog into one save context.
 */
#include "viewmodels/post/post_image_saver.h"

#include "platform/session/session_providers.h"
#include "providers/ref.h"
#include "services/im/chat_attachment_cache.h"
#include "services/im/chat_attachment_saver.h"
#include "models/im/im_message_config.h"

namespace {

QCoro::Task<bool> saveAlbumPostImage(QPointer<QWidget> anchor, QString userId, ChatAttachmentSaveRequest request)
{
    // A widget destroyed before the save starts reads as null here, and the answer is false with
    // no dialog.
    if (!anchor)
        co_return false;
    const ImMessageConfig config = ImMessageConfig::fromMap();
    ChatAttachmentSaveContext context;
    context.cacheDirectory = ChatAttachmentCache().userDirectory(userId);
    context.imageMaxBytes = config.imageMaxBytes;
    context.fileMaxBytes = config.fileMaxBytes;
    context.chooseLocation = nativeSaveLocationChooser(anchor);
    auto saving = saveChatAttachment(std::move(request), std::move(context));
    co_return co_await std::move(saving);
}

} // namespace

const Provider<PostImageSaver> postImageSaverProvider("postImageSaverProvider", [](Ref &ref) -> PostImageSaver {
    const QString userId = ref.watch(sessionIdentityProvider).userId.value_or(QString());
    return [userId](QPointer<QWidget> anchor, ChatAttachmentSaveRequest request) {
        return saveAlbumPostImage(std::move(anchor), userId, std::move(request));
    };
});

/*
 * Connects the conversation page's composer and timeline to the sending and media parts of the
 * page state. The constructor gives the state a set of hooks through which it can ask for a dialog
 * or a save, then ties the widgets' signals to calls on the state. Each hook ends in a coroutine
 * helper that holds the anchor widget by QPointer and returns a default answer once that widget is
 * gone.
 */
#include "pages/messages/conversation_page_sending.h"

#include "async/fire_and_forget.h"
#include "components/common/nuvo_alert_dialog.h"
#include "components/messages/conversation_composer.h"
#include "components/messages/message_timeline_view.h"
#include "components/messages/received_file_dialog.h"
#include "services/im/chat_attachment_cache.h"
#include "services/im/chat_attachment_saver.h"
#include "models/im/im_message_config.h"
#include "services/im/save_location_chooser.h"
#include "viewmodels/messages/conversation_media_holder.h"
#include "viewmodels/messages/conversation_page_context.h"
#include "viewmodels/messages/conversation_page_state.h"
#include "viewmodels/messages/conversation_sending_holder.h"
#include "viewmodels/messages/conversation_sending_hooks.h"

namespace {

// The parameters are taken by value because the coroutine can still be running after the caller's
// arguments are gone.
QCoro::Task<void> showSendFailureDialog(QPointer<QWidget> anchor, QString body)
{
    if (!anchor)
        co_return;
    auto *dialog = new NuvoAlertDialog(anchor);
    dialog->setObjectName(QStringLiteral("message_failure_dialog"));
    dialog->setTitle(QStringLiteral("消息未发送"));
    dialog->setMessage(body);
    dialog->addAction(QStringLiteral("知道了"), NuvoAlertDialog::kConfirmed);
    auto choosing = dialog->choose();
    co_await std::move(choosing);
}

QCoro::Task<ReceivedFileChoice> showPageFileDialog(QPointer<QWidget> anchor, ReceivedFileDetails details)
{
    // A vanished page counts as a closed dialog, so the caller still gets a choice and needs no
    // separate case for it.
    if (!anchor)
        co_return ReceivedFileChoice::close;
    auto showing = showReceivedFileDialog(anchor, std::move(details));
    co_return co_await std::move(showing);
}

QCoro::Task<bool> confirmPageProgramOpen(QPointer<QWidget> anchor, QString fileName)
{
    // With no page to ask on, the answer is no, so a missing dialog is not mistaken for consent.
    if (!anchor)
        co_return false;
    auto asking = confirmOpenReceivedProgram(anchor, std::move(fileName));
    co_return co_await std::move(asking);
}

// Saves into the place the user picks; the download goes through the account's private folder first.
QCoro::Task<bool> savePageAttachment(QPointer<QWidget> anchor, QString userId, ChatAttachmentSaveRequest request)
{
    if (!anchor)
        co_return false;
    const ImMessageConfig config = ImMessageConfig::fromMap();
    ChatAttachmentSaveContext context;
    // The folder depends on the user id, so the callers below look the id up when the save is
    // requested, not when the hooks are made.
    context.cacheDirectory = ChatAttachmentCache().userDirectory(userId);
    context.imageMaxBytes = config.imageMaxBytes;
    context.fileMaxBytes = config.fileMaxBytes;
    context.chooseLocation = nativeSaveLocationChooser(anchor);
    auto saving = saveChatAttachment(std::move(request), std::move(context));
    co_return co_await std::move(saving);
}

} // namespace

ConversationPageSending::ConversationPageSending(ConversationPageState &pageState, ConversationMentionController &input,
    ConversationComposer &composer, MessageTimelineView &timeline, QWidget &anchorWidget)
    : QObject(&anchorWidget)
{
    // Captured by the dialog and save lambdas, which can run late; the pointer turns null when the
    // widget is destroyed. The state is captured as a raw pointer and relies on outliving them.
    const QPointer<QWidget> anchor(&anchorWidget);
    ConversationPageState *state = &pageState;
    state->sending().setInputController(&input);
    ConversationSendingHooks hooks;
    hooks.showFailure = [anchor](QString body) { return showSendFailureDialog(anchor, std::move(body)); };
    hooks.showFileDetails
        = [anchor](ReceivedFileDetails details) { return showPageFileDialog(anchor, std::move(details)); };
    hooks.confirmOpenProgram = [anchor](QString name) { return confirmPageProgramOpen(anchor, std::move(name)); };
    hooks.saveAttachment = [anchor, state](ChatAttachmentSaveRequest request) {
        const auto scope = state->context().currentSessionScope();
        return savePageAttachment(anchor, scope ? scope->userId : QString(), std::move(request));
    };
    // Installed before the signals are connected, so the state already has its hooks when the
    // first click arrives.
    state->setSendingHooks(std::move(hooks));
    // The full-screen preview of a received picture offers "另存为图片" through the same save.
    timeline.setImageSaver([anchor, state](ChatAttachmentSaveRequest request) {
        const auto scope = state->context().currentSessionScope();
        return savePageAttachment(anchor, scope ? scope->userId : QString(), std::move(request));
    });

    // This handler passes submitMedia's result back to the composer, while the signal handlers
    // below start a coroutine and do not wait for it.
    composer.setSubmitMediaHandler([state](const ImMediaDraft &draft) { return state->media().submitMedia(draft); });
    connect(
        &composer, &ConversationComposer::sendRequested, this, [state] { fireAndForget(state->sending().send()); });
    connect(&timeline, &MessageTimelineView::failureRequested, this,
        [state](const ImMessage &message) { fireAndForget(state->sending().showMessageFailure(message)); });
    connect(&timeline, &MessageTimelineView::fileOpened, this,
        [state](const ImMessage &message) { fireAndForget(state->media().showFileDetails(message)); });
}

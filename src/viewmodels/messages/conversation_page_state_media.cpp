/*
 * Sends image, file and voice drafts from a conversation, and shows, saves and opens received
 * attachments. A submitted draft first appears as a local copy in the message list; a coroutine
 * then connects, checks authorization and sends it. On success the message returned by the chat
 * client replaces that copy, while on failure the copy and its draft stay until the user retries
 * or removes them. Session scope and history epoch are taken at the start, so a result that
 * arrives after either has changed is not merged into the list. A QPointer tells a coroutine after
 * a wait whether the page still exists.
 */
#include "viewmodels/messages/conversation_page_state.h"

#include "async/fire_and_forget.h"
#include "models/im/im_client_exception.h"
#include "models/im/im_media_draft.h"
#include "models/im/im_media_send_update.h"
#include "platform/desktop/desktop_opener.h"
#include "providers/provider_container.h"
#include "services/im/chat_file_opener.h"
#include "services/im/im_chat_client.h"
#include "services/im/im_connection_controller.h"
#include "services/im/im_send_rejected_exception.h"
#include "utils/clock.h"
#include "viewmodels/messages/conversation_page_texts.h"
#include "viewmodels/messages/conversation_sending_hooks.h"

#include <QUuid>

#include <utility>

namespace {

// Rethrows the stored exception, since an exception_ptr gives no other access to its type.
// Exceptions other than ImClientException give nullopt, so the failure is then recorded without a
// code. The pointer must not be null, which the caller checks first.
std::optional<qint64> mediaFailureCode(const std::exception_ptr &failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const ImClientException &chat) {
        return chat.code();
    } catch (...) {
        return std::nullopt;
    }
}

// Tells a refused send apart from other failures by the same rethrow; the answer goes to the
// draft's fail(). It also needs a pointer that is not null.
bool isMediaRejection(const std::exception_ptr &failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const ImSendRejectedException &) {
        return true;
    } catch (...) {
        return false;
    }
}

// Falls back to a fixed text when the message has no file content or only blanks for a name, so
// dialogs and saved files get a name to show.
QString receivedFileName(const ImMessage &message)
{
    const QString name = message.file ? message.file->name.trimmed() : QString();
    return name.isEmpty() ? ConversationPageTexts::kUnnamedAttachment : name;
}

// The local copy shown while a draft is on its way: empty sender and text, the draft's kind and what it knows
// of its content.
ImMessage mediaLocalCopy(const QString &localId, const ImConversationKey &key, const ImMediaDraft &draft, Instant now)
{
    ImMessage copy;
    // This id ties the row to its entries in mediaDrafts and failureCodes, and is what the row is
    // later found and removed by.
    copy.id = localId;
    copy.conversationKey = key;
    copy.sentAt = now;
    copy.isMine = true;
    copy.kind = draft.kind();
    const ImBinarySource &source = draft.source();
    if (draft.kind() == ImMessageKind::Image) {
        // Unlike file and voice, an image copy takes nothing from the source; the empty content
        // only marks it as an image.
        copy.image = ImImageContent {};
    } else if (draft.kind() == ImMessageKind::File) {
        copy.file = ImFileContent { source.name, source.sizeBytes, std::nullopt, source.path };
    } else if (draft.kind() == ImMessageKind::Voice) {
        // Adding 500 before dividing by 1000 rounds to the nearest whole second instead of cutting
        // off: a count of 1499 gives 1, and 1500 gives 2. Without a recording the duration keeps
        // its default.
        ImVoiceContent voice;
        if (draft.recording())
            voice.durationSeconds = (draft.recording()->duration.count() + 500) / 1000;
        voice.localPath = source.path;
        voice.sizeBytes = source.sizeBytes;
        copy.voice = voice;
    }
    copy.deliveryState = ImMessageDeliveryState::Sending;
    return copy;
}

} // namespace

// Shows the draft in the list and starts sending it without waiting for the result. False means
// that the draft was not taken and nothing changed. True says only that the send was started, as
// later failures are recorded on the draft.
bool ConversationPageState::submitMedia(const ImMediaDraft &draft)
{
    if (m_fields.showingLocalRecords) {
        Q_EMIT toastRequested(ConversationPageTexts::kMediaSendOffline);
        return false;
    }
    // These refusals are silent, unlike the one above. The sending flag allows one send at a time.
    if (m_fields.sending || !currentSessionScope() || isC2cTerminated() || groupAccessEnd())
        return false;
    // The draft is copied into shared ownership because the map, the held sources and the
    // coroutine go on using it after this call returns.
    const auto shared = std::make_shared<ImMediaDraft>(draft);
    // A random id gives each submission a row of its own, even when the same file is sent twice.
    const QString localId = QStringLiteral("local-media:") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    const ImMessage copy = mediaLocalCopy(localId, m_args.conversation, *shared, m_clock.now());
    // This second reference does not depend on mediaDrafts, which loses its entry once the send
    // succeeds.
    m_fields.heldMediaSources.append(shared);
    // Draft and copy enter in one update, so the row does not appear without the draft that
    // belongs to it.
    update([this, &localId, &shared, &copy](ConversationPageFields &f) {
        f.mediaDrafts.insert(localId, shared);
        f.messages = mergeMessages({ copy });
    });
    scrollToBottom();
    fireAndForget(runMediaSend(localId, shared));
    return true;
}

// Makes one attempt to send: connect, authorize, refresh the group's permission, then send. The
// parameters are taken by value because the coroutine outlives the caller's arguments. Exceptions
// from any of these steps end in the failure branch below, and the clean-up follows.
QCoro::Task<void> ConversationPageState::runMediaSend(QString localId, std::shared_ptr<ImMediaDraft> draft)
{
    const QPointer<ConversationPageState> self(this);
    const auto scope = currentSessionScope();
    // Nothing has been changed yet, so leaving here needs no clean-up. The running() test keeps a
    // draft that is already on its way from being started twice.
    if (!scope || !draft || m_fields.sending || draft->running())
        co_return;
    // Marks the history this send belongs to; a different value later means that the result has no
    // place in the list.
    const qint64 epoch = m_fields.historyEpoch;
    startSendWait();
    // Reset and marked as running before the first wait, so that a second attempt and
    // removeMediaDraft both leave the draft alone from here on.
    draft->restart();
    draft->setRunning(true);
    update([&localId](ConversationPageFields &f) {
        f.pendingMediaSendId = localId;
        f.sending = true;
    });

    std::exception_ptr failure;
    try {
        const std::shared_ptr<ImConnectionController> controller = connection();
        auto connecting = controller->ensureConnected();
        co_await std::move(connecting);
        if (!self)
            co_return;
        // The session is checked again after a wait and before the next step, so that a send begun
        // in one session does not go on in another.
        requireCurrentSessionScope(*scope, false);
        auto authorizing = ensureC2cSendAuthorization();
        const bool allowed = co_await std::move(authorizing);
        if (!self)
            co_return;
        if (!allowed) {
            // A plain refusal marks the draft as failed but leaves the failure variable empty, so
            // the failure branch below, with its code and message, is not entered.
            draft->fail();
        } else {
            requireCurrentSessionScope(*scope, false);
            auto readingGroup = refreshGroupSendAuthorization();
            const std::optional<QString> reason = co_await std::move(readingGroup);
            if (!self)
                co_return;
            requireCurrentSessionScope(*scope, false);
            // Throwing turns the group's reason into a failure that takes the same path as an
            // error from the client.
            if (reason)
                throw ImClientException(*reason, std::nullopt, ImFailureKind::Unknown);
            // If the history has changed, the send is skipped without an error, and
            // finishMediaSend then releases the draft because the epochs differ.
            if (m_fields.historyEpoch == epoch) {
                // Reports can arrive after the page, the session or the attempt has ended, so each
                // one checks all three first. The captured shared pointer keeps the draft alive as
                // long as the callback exists.
                ImMediaSendUpdateCallback onUpdate = [self, draft, scope = *scope](const ImMediaSendUpdate &report) {
                    if (!self || !self->isCurrentSessionScope(scope) || !draft->running())
                        return;
                    // Progress is kept in the draft and not in the page's fields, so an update
                    // that changes no field is used to make the page publish its state again.
                    if (draft->update(report))
                        self->update([](ConversationPageFields &) {});
                };
                const std::shared_ptr<ImChatClient> client = chatClient();
                auto sending = client->sendMedia(m_args.conversation, *draft, std::move(onUpdate));
                const ImMessage sent = co_await std::move(sending);
                if (!self)
                    co_return;
                if (isCurrentSessionScope(*scope) && m_fields.historyEpoch == epoch) {
                    // The draft is confirmed first, as finishMediaSend reads this to decide about
                    // the source. Removing the local row and merging the sent message in a single
                    // update keeps the list from showing both or neither.
                    draft->confirm(sent);
                    update([this, &localId, &sent](ConversationPageFields &f) {
                        f.messages.removeIf([&localId](const ImMessage &shown) { return shown.id == localId; });
                        f.mediaDrafts.remove(localId);
                        f.messages = mergeMessages({ sent });
                    });
                    scrollToBottom();
                }
            }
        }
    } catch (...) {
        failure = std::current_exception();
    }

    if (failure) {
        // The draft records the failure even if the session or history has changed; the code and
        // the message to the user are only for a page that still shows this conversation state.
        draft->fail(isMediaRejection(failure));
        if (isCurrentSessionScope(*scope) && m_fields.historyEpoch == epoch) {
            // Stored before the update, so that the row is drawn with its code already in place.
            m_fields.failureCodes.insert(localId, mediaFailureCode(failure));
            update([](ConversationPageFields &) {});
            auto showing = showSendFailureAfterRecheck(*scope, failure);
            co_await std::move(showing);
            if (!self)
                co_return;
        }
    }
    // Success, refusal, failure and a skipped send all come through here, since the sending flag
    // has to be freed after each of them.
    auto finishing = finishMediaSend(*scope, epoch, draft);
    co_await std::move(finishing);
}

// Ends an attempt: stops the send wait, clears the running marks, settles the echoes held back
// meanwhile and decides whether the draft's source can be released.
QCoro::Task<void> ConversationPageState::finishMediaSend(
    ConversationPageSessionScope scope, qint64 epoch, std::shared_ptr<ImMediaDraft> draft)
{
    const QPointer<ConversationPageState> self(this);
    finishSendWait();
    draft->setRunning(false);
    m_fields.pendingMediaSendId.reset();
    if (isCurrentSessionScope(scope)) {
        update([this, epoch](ConversationPageFields &f) {
            // Echoes are matched with their drafts before they are merged, and only if they belong
            // to the same history. The copy keeps the loop valid even if the fields change while
            // it runs.
            if (f.historyEpoch == epoch && !f.heldMediaEchoes.isEmpty()) {
                const QList<ImMessage> echoes = f.heldMediaEchoes;
                for (const ImMessage &echo : echoes)
                    reconcileMediaEcho(echo);
                f.messages = mergeMessages(echoes);
            }
            f.sending = false;
        });
    } else {
        // Once the session has changed, the draft is given up at once, whether or not it was sent.
        auto releasing = releaseMedia(draft);
        co_await std::move(releasing);
        if (!self)
            co_return;
        // A detached page gets the flag written directly, without publishing a new state.
        if (m_attached)
            update([](ConversationPageFields &f) { f.sending = false; });
        else
            m_fields.sending = false;
    }
    // By now the echoes are either merged or belong to a session or history that is no longer
    // shown.
    m_fields.heldMediaEchoes.clear();
    // A failed draft keeps its source for a retry; a sent voice keeps its recording for playback.
    const bool keep = m_fields.historyEpoch == epoch && (!draft->confirmed() || draft->kind() == ImMessageKind::Voice);
    // A confirmed image is released and a confirmed voice is kept; a failed file is kept too,
    // until the epoch differs. The released() test avoids a second release after the branch above.
    if (!keep && !draft->released()) {
        auto releasing = releaseMedia(draft);
        co_await std::move(releasing);
    }
}

// Discards a draft that is not running, together with its row and failure code, then releases its
// source in the background. An unknown id is ignored, and a running draft is left to runMediaSend,
// which still uses it.
void ConversationPageState::removeMediaDraft(const QString &localId)
{
    // This pointer keeps the draft alive after its map entry is removed, so that it can still be
    // handed to releaseMedia.
    const std::shared_ptr<ImMediaDraft> draft = m_fields.mediaDrafts.value(localId);
    if (!draft || draft->running())
        return;
    update([&localId](ConversationPageFields &f) {
        f.messages.removeIf([&localId](const ImMessage &shown) { return shown.id == localId; });
        f.mediaDrafts.remove(localId);
        f.failureCodes.remove(localId);
    });
    fireAndForget(releaseMedia(draft));
}

// Lets one details dialog run at a time. The flag stays set while the chosen open or save runs
// too, because showFileDetailsOnce awaits them.
QCoro::Task<void> ConversationPageState::showFileDetails(ImMessage message)
{
    if (m_fields.showingFileDetails || !m_attached)
        co_return;
    const QPointer<ConversationPageState> self(this);
    m_fields.showingFileDetails = true;
    try {
        auto showing = showFileDetailsOnce(std::move(message));
        co_await std::move(showing);
    } catch (...) {
        // Opening and saving report their own failures; a dialog that could not show leaves nothing behind.
    }
    // Placed after the catch, so a failed dialog does not block the next one.
    if (self)
        m_fields.showingFileDetails = false;
}

// Shows name and size through the page's hook and then carries out the user's choice. Without a
// hook nothing happens.
QCoro::Task<void> ConversationPageState::showFileDetailsOnce(ImMessage message)
{
    const QPointer<ConversationPageState> self(this);
    const auto hooks = m_sendingHooks;
    if (!hooks || !hooks->showFileDetails)
        co_return;
    const qint64 bytes = message.file ? message.file->sizeBytes : 0;
    // For example, 1536 bytes are shown as 1.5 KB; a missing, zero or negative size is shown as
    // 0.0 KB.
    const double kilobytes = bytes > 0 ? static_cast<double>(bytes) / 1024.0 : 0.0;
    ReceivedFileDetails details { receivedFileName(message), QString::number(kilobytes, 'f', 1) + QStringLiteral(" KB") };
    auto showing = hooks->showFileDetails(std::move(details));
    const ReceivedFileChoice choice = co_await std::move(showing);
    // The dialog can stay open for long, so the choice is dropped if the user has left the page
    // meanwhile.
    if (!self || !m_attached || !m_routeCurrent)
        co_return;
    if (choice == ReceivedFileChoice::open) {
        auto opening = openReceivedFile(std::move(message));
        co_await std::move(opening);
    } else if (choice == ReceivedFileChoice::save) {
        auto saving = saveReceivedFile(std::move(message));
        co_await std::move(saving);
    }
}

QCoro::Task<void> ConversationPageState::saveReceivedFile(ImMessage message)
{
    auto saving = saveAttachment(std::move(message), false);
    co_await std::move(saving);
}

// Saves an image or a file through the hook, one at a time. An image is described by its URL
// alone, while a file is first resolved by the chat client to a URL, a local path or both. Toasts
// appear only while the page is attached.
QCoro::Task<void> ConversationPageState::saveAttachment(ImMessage message, bool isImage)
{
    if (m_fields.savingAttachment)
        co_return;
    const QPointer<ConversationPageState> self(this);
    m_fields.savingAttachment = true;
    if (m_attached)
        Q_EMIT toastRequested(ConversationPageTexts::kSavePreparing);
    const auto hooks = m_sendingHooks;
    // Two flags allow for a third outcome: if the hook returns false without throwing, neither the
    // success nor the failure toast is shown.
    bool failed = false;
    bool saved = false;
    try {
        ChatAttachmentSaveRequest request;
        request.isImage = isImage;
        if (isImage) {
            // The name comes from the clock, so a time of 1000 ms gives image-1000.jpg, with the
            // same extension for each image.
            request.fileName = QStringLiteral("image-") + QString::number(m_clock.now().toMillis())
                + QStringLiteral(".jpg");
            request.url = QUrl(message.image ? message.image->url.trimmed() : QString());
        } else {
            const std::shared_ptr<ImChatClient> client = chatClient();
            auto resolving = client->resolveFileOpenSource(message);
            const ImFileContent content = co_await std::move(resolving);
            if (!self)
                co_return;
            request.fileName = receivedFileName(message);
            request.url = QUrl(content.url.value_or(QString()).trimmed());
            request.localPath = content.localPath.value_or(QString()).trimmed();
        }
        // Lets the writer ask during its work whether the page is still attached. The QPointer
        // keeps the question valid after the page is destroyed.
        request.isActive = [self] { return !self.isNull() && self->isAttached(); };
        if (!hooks || !hooks->saveAttachment)
            throw ImClientException(ConversationPageTexts::kSaveFailed, std::nullopt, ImFailureKind::Unknown);
        auto writing = hooks->saveAttachment(std::move(request));
        saved = co_await std::move(writing);
    } catch (...) {
        failed = true;
    }
    if (!self)
        co_return;
    if (m_attached && failed)
        Q_EMIT toastRequested(ConversationPageTexts::kSaveFailed);
    else if (m_attached && saved)
        Q_EMIT toastRequested(ConversationPageTexts::kSaved);
    // Reached after success, failure and a false result alike, so that later saves are not
    // blocked.
    m_fields.savingAttachment = false;
}

// Resolves the message to a local file, asks first if that file may run code, and hands it to the
// desktop opener. Failures come together in one flag and one toast at the end.
QCoro::Task<void> ConversationPageState::openReceivedFile(ImMessage message)
{
    const QPointer<ConversationPageState> self(this);
    const auto hooks = m_sendingHooks;
    bool failed = false;
    try {
        const std::shared_ptr<ImChatClient> client = chatClient();
        auto resolving = client->resolveFileOpenSource(message);
        const ImFileContent content = co_await std::move(resolving);
        if (!self)
            co_return;
        // A missing or blank path counts as a failure, because only a local file can be opened
        // here.
        const QString path = content.localPath.value_or(QString()).trimmed();
        if (path.isEmpty())
            throw ImClientException(ConversationPageTexts::kOpenFailed, std::nullopt, ImFailureKind::Unknown);
        // A file from someone else may be a program: it runs only after the user said so, and nothing here ever
        // makes a file executable.
        if (chatFileMayRunCode(path)) {
            bool confirmed = false;
            // Without a hook to ask the user, confirmed stays false and the file is not opened.
            if (hooks && hooks->confirmOpenProgram) {
                auto asking = hooks->confirmOpenProgram(receivedFileName(message));
                confirmed = co_await std::move(asking);
                if (!self)
                    co_return;
            }
            // Declining is not a failure, so it ends without a toast.
            if (!confirmed || !m_attached)
                co_return;
        }
        const std::shared_ptr<DesktopOpener> opener = m_container.read(desktopOpenerProvider);
        const std::optional<ChatFileOpenResult> result = openChatFile(path, *opener);
        // A missing result is not counted as a failure; only a result of another type than done
        // is.
        if (result && result->type != QLatin1String("done"))
            failed = true;
    } catch (...) {
        failed = true;
    }
    if (self && failed && m_attached)
        Q_EMIT toastRequested(ConversationPageTexts::kOpenFailed);
}

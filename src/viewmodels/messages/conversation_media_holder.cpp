/*
 * Sends picked or recorded media from a conversation and opens or saves the files received in it.
 * A send puts a local copy in the timeline, keeps its draft under the same local id, and runs
 * through connection, authorisation and upload before the service's message replaces the copy.
 * Messages arriving meanwhile can be parked and are merged when the send finishes. Drafts own the
 * media sources, so every path that drops one must also see to its release. Work resumes after
 * suspensions, so it checks again that the holder is alive and, for sends, that session and
 * history epoch still match.
 */
#include "viewmodels/messages/conversation_media_holder.h"

#include "async/fire_and_forget.h"
#include "models/im/im_client_exception.h"
#include "models/im/im_media_draft.h"
#include "models/im/im_media_send_update.h"
#include "platform/desktop/desktop_opener.h"
#include "providers/provider_container.h"
#include "services/im/chat_file_opener.h"
#include "services/im/im_chat_client.h"
#include "viewmodels/messages/conversation_history_holder.h"
#include "viewmodels/messages/conversation_page_texts.h"
#include "viewmodels/messages/conversation_send_failures.h"
#include "viewmodels/messages/conversation_sending_hooks.h"

#include <QPointer>
#include <QUuid>

#include <utility>

namespace {

// Falls back to the unnamed text both when the message has no file and when its name is blank
// after trimming.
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
    copy.id = localId;
    copy.conversationKey = key;
    copy.sentAt = now;
    copy.isMine = true;
    copy.kind = draft.kind();
    const ImBinarySource &source = draft.source();
    if (draft.kind() == ImMessageKind::Image) {
        copy.image = ImImageContent {};
    } else if (draft.kind() == ImMessageKind::File) {
        // The file's own source path goes in as the local path, so the copy refers to the file on
        // disk while nothing has been uploaded yet.
        copy.file = ImFileContent { source.name, source.sizeBytes, std::nullopt, source.path };
    } else if (draft.kind() == ImMessageKind::Voice) {
        ImVoiceContent voice;
        // Adding 500 before the integer division rounds to the nearest second: a count of 1499
        // gives 1 and 1500 gives 2. Without a recording the duration keeps its default.
        if (draft.recording())
            voice.durationSeconds = (draft.recording()->duration.count() + 500) / 1000;
        voice.localPath = source.path;
        voice.sizeBytes = source.sizeBytes;
        copy.voice = voice;
    }
    copy.deliveryState = ImMessageDeliveryState::Sending;
    return copy;
}

// Trims the ids in the list but not the given one, so the caller must pass an id without
// surrounding blanks.
void removeMessageWithId(QList<ImMessage> &messages, const QString &id)
{
    messages.removeIf([&id](const ImMessage &message) { return message.id.trimmed() == id; });
}

} // namespace

ConversationMediaHolder::ConversationMediaHolder(ConversationPageContext &context, ConversationHistoryHolder &timeline)
    : ConversationSectionHolder(ConversationMediaState {}, context)
    , m_timeline(timeline)
{
}

ConversationMediaHolder::~ConversationMediaHolder() = default;

qint64 ConversationMediaHolder::historyEpoch() const
{
    // A send notes this value at its start and compares it after its waits; a different value
    // means its result no longer belongs in the timeline shown now.
    return m_timeline.state().historyEpoch;
}

// True means the draft was accepted and its send started, not that it was delivered. Only the
// refusal for local records shows a toast; the refusals after it are silent.
bool ConversationMediaHolder::submitMedia(const ImMediaDraft &draft)
{
    if (m_timeline.loadPhase().showingLocalRecords) {
        m_context.toast(ConversationPageTexts::kMediaSendOffline);
        return false;
    }
    if (m_links.sendRunning() || !m_context.currentSessionScope() || m_context.isC2cTerminated()
        || m_context.groupAccessEnd())
        return false;
    const auto shared = std::make_shared<ImMediaDraft>(draft);
    // The same id names the timeline copy and the draft's map entry, which is how a retry, a
    // removal or an echo gets from one to the other.
    const QString localId = QStringLiteral("local-media:") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    const ImMessage copy = mediaLocalCopy(localId, m_context.conversation(), *shared, m_context.now());
    // Registered before the send starts, because a QCoro task runs at once up to its first
    // suspension. The held list tracks sources still to be freed, while the map serves retry and
    // echo matching, so a draft can leave one and stay in the other.
    update([&localId, &shared](ConversationMediaState &f) {
        f.heldMediaSources.append(shared);
        f.mediaDrafts.insert(localId, shared);
    });
    m_timeline.mergeIn({ copy });
    m_timeline.scrollToBottom();
    fireAndForget(runMediaSend(localId, shared));
    return true;
}

void ConversationMediaHolder::retry(const QString &localId)
{
    // An unknown id yields a null pointer and nothing happens. A draft that is already running is
    // turned away by runMediaSend.
    if (std::shared_ptr<ImMediaDraft> draft = state().mediaDrafts.value(localId))
        fireAndForget(runMediaSend(localId, std::move(draft)));
}

// Takes its arguments by value, since the coroutine outlives the call that started it.
QCoro::Task<void> ConversationMediaHolder::runMediaSend(QString localId, std::shared_ptr<ImMediaDraft> draft)
{
    // Becomes null when the holder is destroyed, so it is tested after the waits before any member
    // is touched.
    const QPointer<ConversationMediaHolder> self(this);
    const auto scope = m_context.currentSessionScope();
    // Retries arrive here without the checks of submitMedia. Returning before anything is marked
    // as running leaves nothing to undo.
    if (!scope || !draft || m_links.sendRunning() || draft->running())
        co_return;
    const qint64 epoch = historyEpoch();
    m_links.startSendWait();
    draft->restart();
    draft->setRunning(true);
    // From here until finishMediaSend resets it, holdEcho parks incoming messages.
    update([&localId](ConversationMediaState &f) { f.pendingMediaSendId = localId; });
    m_links.setSending(true);

    std::exception_ptr failure;
    try {
        auto connecting = m_context.ensureConnected();
        co_await std::move(connecting);
        if (!self)
            co_return;
        m_context.requireCurrentSessionScope(*scope, false);
        // The callable is copied into the coroutine frame, so a lambda's captures stay alive
        // during the wait even if the links are replaced or the holder goes away.
        const auto ensureC2cSendAuthorization = m_links.ensureC2cSendAuthorization;
        auto authorizing = ensureC2cSendAuthorization();
        const bool allowed = co_await std::move(authorizing);
        if (!self)
            co_return;
        // A refusal marks the draft failed without an exception, so the failure handling below is
        // skipped and no failure is shown from here.
        if (!allowed) {
            draft->fail();
        } else {
            m_context.requireCurrentSessionScope(*scope, false);
            const auto refreshGroupSendAuthorization = m_links.refreshGroupSendAuthorization;
            auto readingGroup = refreshGroupSendAuthorization();
            const std::optional<QString> reason = co_await std::move(readingGroup);
            if (!self)
                co_return;
            m_context.requireCurrentSessionScope(*scope, false);
            // Thrown so that a closed group takes the same path as any other failed send, with the
            // reason as its text.
            if (reason)
                throw ImClientException(*reason, std::nullopt, ImFailureKind::Unknown);
            // If the history was replaced during the checks, nothing is uploaded; finishMediaSend
            // then releases the source because the epoch differs.
            if (historyEpoch() == epoch) {
                // Reports may come late, so those for a gone holder, another session or a finished
                // draft are ignored. The empty update changes no field: the progress sits in the
                // draft, which the state only points to.
                ImMediaSendUpdateCallback onUpdate = [self, draft, scope = *scope](const ImMediaSendUpdate &report) {
                    if (!self || !self->context().isCurrentSessionScope(scope) || !draft->running())
                        return;
                    if (draft->update(report))
                        self->update([](ConversationMediaState &) {});
                };
                const std::shared_ptr<ImChatClient> client = m_context.chatClient();
                auto sendingMedia = client->sendMedia(m_context.conversation(), *draft, std::move(onUpdate));
                const ImMessage sent = co_await std::move(sendingMedia);
                if (!self)
                    co_return;
                // The service has the message by now, but it is put on screen only if the user is
                // still in the same session and history.
                if (m_context.isCurrentSessionScope(*scope) && historyEpoch() == epoch) {
                    draft->confirm(sent);
                    update([&localId](ConversationMediaState &f) { f.mediaDrafts.remove(localId); });
                    ConversationHistoryHolder &history = m_timeline;
                    // Removing the local copy and merging the sent message in one update avoids a
                    // state that shows both or neither.
                    history.update([&history, &localId, &sent](ConversationHistoryState &f) {
                        f.messages.removeIf([&localId](const ImMessage &shown) { return shown.id == localId; });
                        f.messages = history.merged(f, { sent });
                    });
                    history.scrollToBottom();
                }
            }
        }
    } catch (...) {
        // C++ forbids co_await inside a catch handler, so the exception is kept and dealt with
        // after the block.
        failure = std::current_exception();
    }

    if (failure) {
        // The draft is marked failed even when the session has changed, while the code is recorded
        // and the failure shown only in the session and history the send began in.
        draft->fail(ConversationSendFailures::isRejection(failure));
        if (m_context.isCurrentSessionScope(*scope) && historyEpoch() == epoch) {
            m_links.recordFailureCode(localId, ConversationSendFailures::code(failure));
            const auto showSendFailureAfterRecheck = m_links.showSendFailureAfterRecheck;
            auto showing = showSendFailureAfterRecheck(*scope, failure);
            co_await std::move(showing);
            if (!self)
                co_return;
        }
    }
    auto finishing = finishMediaSend(*scope, epoch, draft);
    co_await std::move(finishing);
}

// Undoes the marks set by runMediaSend, merges the parked messages and decides whether the source
// can go.
QCoro::Task<void> ConversationMediaHolder::finishMediaSend(
    ConversationPageSessionScope scope, qint64 epoch, std::shared_ptr<ImMediaDraft> draft)
{
    const QPointer<ConversationMediaHolder> self(this);
    m_links.finishSendWait();
    // Must precede the echo handling, since reconcileEcho leaves the release to the send while a
    // draft is still running.
    draft->setRunning(false);
    update([](ConversationMediaState &f) { f.pendingMediaSendId.reset(); });
    if (m_context.isCurrentSessionScope(scope)) {
        const QList<ImMessage> echoes = state().heldMediaEchoes;
        if (historyEpoch() == epoch && !echoes.isEmpty()) {
            ConversationHistoryHolder &history = m_timeline;
            // reconcileEcho edits the very list being built, so a matched local copy disappears in
            // the same update that brings in the service's message. A draft already confirmed by
            // its send has left the map and is not matched again.
            history.update([this, &history, &echoes](ConversationHistoryState &f) {
                for (const ImMessage &echo : echoes)
                    reconcileEcho(echo, f.messages);
                f.messages = history.merged(f, echoes);
            });
        }
        m_links.setSending(false);
    } else {
        // In another session the parked messages are not merged, and the sending mark is lifted
        // only after the source has been released.
        auto releasing = releaseMedia(draft);
        co_await std::move(releasing);
        if (!self)
            co_return;
        m_links.setSending(false);
    }
    // Dropped even when they were not merged, so they cannot leak into a later send.
    update([](ConversationMediaState &f) { f.heldMediaEchoes.clear(); });
    // A failed draft keeps its source for a retry; a sent voice keeps its recording for playback.
    const bool keep = historyEpoch() == epoch && (!draft->confirmed() || draft->kind() == ImMessageKind::Voice);
    // A failed image in the same history is kept, a delivered image is released, a delivered voice
    // is kept, and after an epoch change all of them are released. The second test skips a draft
    // already freed in the branch above.
    if (!keep && !draft->released()) {
        auto releasing = releaseMedia(draft);
        co_await std::move(releasing);
    }
}

// A running draft cannot be removed. The pointer is fetched first because forgetting the draft
// drops the map's reference, and the release still needs it.
void ConversationMediaHolder::removeMediaDraft(const QString &localId)
{
    const std::shared_ptr<ImMediaDraft> draft = state().mediaDrafts.value(localId);
    if (!draft || draft->running())
        return;
    m_timeline.removeLocalCopy(localId);
    forgetDraft(localId);
    m_links.forgetLocalCopy(localId);
    fireAndForget(releaseMedia(draft));
}

void ConversationMediaHolder::forgetDraft(const QString &localId)
{
    update([&localId](ConversationMediaState &f) { f.mediaDrafts.remove(localId); });
}

// Matches a service message to a draft through the message ids the draft has seen, since the map
// itself is keyed by local id. The list passed in is edited directly, so it must be the one the
// caller is about to show.
void ConversationMediaHolder::reconcileEcho(const ImMessage &message, QList<ImMessage> &messages)
{
    if (message.deliveryState != ImMessageDeliveryState::Sent)
        return;
    const QString id = message.id.trimmed();
    // Iterates over a copy, because forgetDraft changes the map in the state during the loop.
    const auto drafts = state().mediaDrafts;
    for (auto it = drafts.cbegin(); it != drafts.cend(); ++it) {
        const std::shared_ptr<ImMediaDraft> &draft = it.value();
        if (!draft || !draft->seenMessageIds().contains(id))
            continue;
        draft->confirm(message);
        removeMessageWithId(messages, it.key());
        forgetDraft(it.key());
        // A running send releases its own source; a voice draft keeps its recording for playback.
        if (!draft->running() && draft->kind() != ImMessageKind::Voice)
            fireAndForget(releaseMedia(draft));
    }
}

// True tells the caller that the message is parked here until the send finishes. Merged at once,
// it could stand beside the local copy of the same media. Nothing checks whether it belongs to the
// pending draft; that is sorted out by reconcileEcho.
bool ConversationMediaHolder::holdEcho(const ImMessage &message)
{
    if (!state().pendingMediaSendId)
        return false;
    update([&message](ConversationMediaState &f) { f.heldMediaEchoes.append(message); });
    return true;
}

QCoro::Task<void> ConversationMediaHolder::releaseMedia(std::shared_ptr<ImMediaDraft> draft)
{
    // Taken off the list before the wait, so that releaseIdleMediaSources does not pick the same
    // draft up again. No member is used after the wait, which is why there is no check for a
    // destroyed holder.
    update([&draft](ConversationMediaState &f) { f.heldMediaSources.removeAll(draft); });
    try {
        auto releasing = draft->release();
        co_await std::move(releasing);
    } catch (...) {
        // A source that cannot be freed now stays where it is; nothing on screen depends on it.
    }
}

void ConversationMediaHolder::releaseIdleMediaSources()
{
    // A copy is needed because releaseMedia removes entries from the state's list while this loop
    // runs. Running drafts are skipped, as their send still needs the source.
    const auto held = state().heldMediaSources;
    for (const std::shared_ptr<ImMediaDraft> &draft : held) {
        if (draft && !draft->running())
            fireAndForget(releaseMedia(draft));
    }
}

void ConversationMediaHolder::clearHistory()
{
    // The held sources and the pending id stay: the sources must still be freed, and a running
    // send clears its own mark when it ends.
    update([](ConversationMediaState &f) {
        f.mediaDrafts.clear();
        f.heldMediaEchoes.clear();
    });
}

QCoro::Task<void> ConversationMediaHolder::showFileDetails(ImMessage message)
{
    // The flag allows one details dialog at a time; a second request is dropped.
    if (state().showingFileDetails || !m_context.isAttached())
        co_return;
    const QPointer<ConversationMediaHolder> self(this);
    update([](ConversationMediaState &f) { f.showingFileDetails = true; });
    try {
        auto showing = showFileDetailsOnce(std::move(message));
        co_await std::move(showing);
    } catch (...) {
        // Opening and saving report their own failures; a dialog that could not show leaves nothing behind.
    }
    if (self)
        update([](ConversationMediaState &f) { f.showingFileDetails = false; });
}

QCoro::Task<void> ConversationMediaHolder::showFileDetailsOnce(ImMessage message)
{
    const QPointer<ConversationMediaHolder> self(this);
    const auto hooks = m_links.sendingHooks();
    if (!hooks || !hooks->showFileDetails)
        co_return;
    const qint64 bytes = message.file ? message.file->sizeBytes : 0;
    // A missing file or size gives "0.0 KB", and 1536 bytes give "1.5 KB".
    const double kilobytes = bytes > 0 ? static_cast<double>(bytes) / 1024.0 : 0.0;
    ReceivedFileDetails details { receivedFileName(message),
        QString::number(kilobytes, 'f', 1) + QStringLiteral(" KB") };
    auto showing = hooks->showFileDetails(std::move(details));
    const ReceivedFileChoice choice = co_await std::move(showing);
    // The user may have left the page while the dialog was open; the choice is then dropped.
    if (!self || !m_context.isAttached() || !m_context.isRouteCurrent())
        co_return;
    if (choice == ReceivedFileChoice::open) {
        auto opening = openReceivedFile(std::move(message));
        co_await std::move(opening);
    } else if (choice == ReceivedFileChoice::save) {
        auto saving = saveReceivedFile(std::move(message));
        co_await std::move(saving);
    }
}

QCoro::Task<void> ConversationMediaHolder::saveReceivedFile(ImMessage message)
{
    auto saving = saveAttachment(std::move(message), false);
    co_await std::move(saving);
}

// Runs one save at a time and drops further requests silently. An image is fetched by its url,
// whereas a file is first resolved by the client, which may give a url, a local path or both.
QCoro::Task<void> ConversationMediaHolder::saveAttachment(ImMessage message, bool isImage)
{
    if (state().savingAttachment)
        co_return;
    const QPointer<ConversationMediaHolder> self(this);
    update([](ConversationMediaState &f) { f.savingAttachment = true; });
    if (m_context.isAttached())
        m_context.toast(ConversationPageTexts::kSavePreparing);
    const auto hooks = m_links.sendingHooks();
    bool failed = false;
    // Apart from failed, this separates a finished save from one that ended without saving: when
    // both stay false, no closing toast appears.
    bool saved = false;
    try {
        ChatAttachmentSaveRequest request;
        request.isImage = isImage;
        if (isImage) {
            request.fileName
                = QStringLiteral("image-") + QString::number(m_context.now().toMillis()) + QStringLiteral(".jpg");
            request.url = QUrl(message.image ? message.image->url.trimmed() : QString());
        } else {
            const std::shared_ptr<ImChatClient> client = m_context.chatClient();
            auto resolving = client->resolveFileOpenSource(message);
            const ImFileContent content = co_await std::move(resolving);
            if (!self)
                co_return;
            request.fileName = receivedFileName(message);
            request.url = QUrl(content.url.value_or(QString()).trimmed());
            request.localPath = content.localPath.value_or(QString()).trimmed();
        }
        // Captures the guarded pointer rather than the holder, so the writer can still ask after
        // the holder is gone and gets false.
        request.isActive = [self] { return !self.isNull() && self->context().isAttached(); };
        // A missing hook is turned into an exception and so ends in the same toast as a failed
        // write.
        if (!hooks || !hooks->saveAttachment)
            throw ImClientException(ConversationPageTexts::kSaveFailed, std::nullopt, ImFailureKind::Unknown);
        auto writing = hooks->saveAttachment(std::move(request));
        saved = co_await std::move(writing);
    } catch (...) {
        failed = true;
    }
    if (!self)
        co_return;
    if (m_context.isAttached() && failed)
        m_context.toast(ConversationPageTexts::kSaveFailed);
    else if (m_context.isAttached() && saved)
        m_context.toast(ConversationPageTexts::kSaved);
    update([](ConversationMediaState &f) { f.savingAttachment = false; });
}

// Resolves the file, asks before opening anything that may run code, then hands the path to the
// desktop.
QCoro::Task<void> ConversationMediaHolder::openReceivedFile(ImMessage message)
{
    const QPointer<ConversationMediaHolder> self(this);
    const auto hooks = m_links.sendingHooks();
    bool failed = false;
    try {
        const std::shared_ptr<ImChatClient> client = m_context.chatClient();
        auto resolving = client->resolveFileOpenSource(message);
        const ImFileContent content = co_await std::move(resolving);
        if (!self)
            co_return;
        const QString path = content.localPath.value_or(QString()).trimmed();
        // Opening needs a file on disk, so a resolved url alone counts as a failure.
        if (path.isEmpty())
            throw ImClientException(ConversationPageTexts::kOpenFailed, std::nullopt, ImFailureKind::Unknown);
        // A file from someone else may be a program: it runs only after the user said so, and nothing here ever
        // makes a file executable.
        if (chatFileMayRunCode(path)) {
            // Starts as a refusal, so without a confirmation hook such a file is not opened.
            bool confirmed = false;
            if (hooks && hooks->confirmOpenProgram) {
                auto asking = hooks->confirmOpenProgram(receivedFileName(message));
                confirmed = co_await std::move(asking);
                if (!self)
                    co_return;
            }
            // Declining is not a failure, so it returns without a toast.
            if (!confirmed || !m_context.isAttached())
                co_return;
        }
        const std::shared_ptr<DesktopOpener> opener = m_context.container().read(desktopOpenerProvider);
        const std::optional<ChatFileOpenResult> result = openChatFile(path, *opener);
        // Only a result of another type counts as failed; an absent result shows no toast.
        if (result && result->type != QLatin1String("done"))
            failed = true;
    } catch (...) {
        failed = true;
    }
    if (self && failed && m_context.isAttached())
        m_context.toast(ConversationPageTexts::kOpenFailed);
}

#pragma once

#include "models/im/im_message.h"
#include "viewmodels/messages/conversation_history_holder.h"
#include "viewmodels/messages/conversation_section_holder.h"

#include <QHash>
#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

class ImMediaDraft;
struct ConversationSendingHooks;

// The outgoing media of a conversation screen and the received files it is handling.
struct ConversationMediaState final {
    QHash<QString, std::shared_ptr<ImMediaDraft>> mediaDrafts; // by local id
    QList<std::shared_ptr<ImMediaDraft>> heldMediaSources; // drafts whose source is still held
    QList<ImMessage> heldMediaEchoes; // own media messages that arrived while a media send runs
    std::optional<QString> pendingMediaSendId; // local id of the media message being sent
    bool savingAttachment = false;
    bool showingFileDetails = false;
};

// Sending media and handling received files on a conversation screen: a draft's local copy shown at once, its
// send under the same permission checks as text, the echo that replaces the copy, the draft's source freed once
// nothing needs it (a failed draft keeps it for a retry, a sent voice for playback); the received-file dialog,
// saving an image or file, and opening a file (a program only after the user said so).
class ConversationMediaHolder final : public ConversationSectionHolder<ConversationMediaState> {
    Q_OBJECT

public:
    // What a media send shares with text sends, asked of the screen, which passes it on to the text sending: one
    // send at a time with its slow-send notice, the same permission checks and failure reports, and the dialogs.
    struct Links {
        std::function<bool()> sendRunning = [] { return false; };
        std::function<void(bool sending)> setSending = [](bool) {};
        std::function<void()> startSendWait = [] {};
        std::function<void()> finishSendWait = [] {};
        std::function<QCoro::Task<bool>()> ensureC2cSendAuthorization
            = []() -> QCoro::Task<bool> { co_return true; };
        std::function<QCoro::Task<std::optional<QString>>()> refreshGroupSendAuthorization
            = []() -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; };
        std::function<void(const QString &localId, std::optional<qint64> code)> recordFailureCode
            = [](const QString &, std::optional<qint64>) {};
        std::function<QCoro::Task<void>(ConversationPageSessionScope scope, std::exception_ptr error)>
            showSendFailureAfterRecheck
            = [](ConversationPageSessionScope, std::exception_ptr) -> QCoro::Task<void> { co_return; };
        std::function<void(const QString &localId)> forgetLocalCopy = [](const QString &) {};
        std::function<std::shared_ptr<ConversationSendingHooks>()> sendingHooks
            = [] { return std::shared_ptr<ConversationSendingHooks>(); };
    };

    ConversationMediaHolder(ConversationPageContext &context, ConversationHistoryHolder &timeline);
    ~ConversationMediaHolder() override;

    void setLinks(Links links) { m_links = std::move(links); }

    // Shows the draft's local copy at once and sends it; false when the draft was refused.
    bool submitMedia(const ImMediaDraft &draft);
    QCoro::Task<void> runMediaSend(QString localId, std::shared_ptr<ImMediaDraft> draft);
    // Sends the failed draft of this local copy again.
    void retry(const QString &localId);
    // Removes a failed or unknown media copy with its draft and frees the draft's source.
    void removeMediaDraft(const QString &localId);
    // Forgets the draft of a local copy the user removed; its source is freed by the caller.
    void forgetDraft(const QString &localId);

    QCoro::Task<void> showFileDetails(ImMessage message);
    QCoro::Task<void> saveAttachment(ImMessage message, bool isImage);
    QCoro::Task<void> saveReceivedFile(ImMessage message);
    QCoro::Task<void> openReceivedFile(ImMessage message);

    // Merging: a sent echo confirms the draft that reported its id and replaces its local copy in messages.
    void reconcileEcho(const ImMessage &message, QList<ImMessage> &messages);
    // Holds an own media echo while a media send runs; true when held.
    bool holdEcho(const ImMessage &message);
    QCoro::Task<void> releaseMedia(std::shared_ptr<ImMediaDraft> draft);
    void releaseIdleMediaSources();
    // The local send history is discarded.
    void clearHistory();

private:
    QCoro::Task<void> finishMediaSend(
        ConversationPageSessionScope scope, qint64 epoch, std::shared_ptr<ImMediaDraft> draft);
    QCoro::Task<void> showFileDetailsOnce(ImMessage message);
    [[nodiscard]] qint64 historyEpoch() const;

    ConversationHistoryHolder &m_timeline;
    Links m_links;
};

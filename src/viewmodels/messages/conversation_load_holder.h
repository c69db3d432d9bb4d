#pragma once

#include "models/im/im_connection_state.h"
#include "models/im/im_conversation.h"
#include "viewmodels/messages/conversation_history_holder.h"
#include "viewmodels/messages/conversation_section_holder.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

class ImChatClient;

// Whether the conversation screen is loading, what failed, and the header's title and avatar candidates.
struct ConversationLoadState final {
    bool loading = true; // the first load (or a reload) runs
    std::exception_ptr error; // shown instead of the timeline
    bool recovering = false; // a recovery refresh runs
    bool showingLocalRecords = false; // only locally stored records are shown; sending is refused
    std::optional<QString> title;
    std::optional<QString> avatarUrl;

    // The text the error view shows for `error`, or none without an error.
    [[nodiscard]] std::optional<QString> errorMessage() const;
};

// Loading of a conversation screen: the first load (the group verified, the read cache shown first when it is in
// use, then the service's newest page and the conversation's entry), the recovery refresh after a reconnection or
// a return to the foreground, the reload once an ended chat opens again, and the C2C guard synchronisation.
class ConversationLoadHolder final : public ConversationSectionHolder<ConversationLoadState> {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds kCacheReadBound = ConversationHistoryHolder::kCacheReadBound;

    // What a load asks of the screen, which passes it on to the group context, the capture context and the
    // read receipts in their order.
    struct Links {
        // Verifies the group the route names (nothing to verify on a one-to-one page).
        std::function<QCoro::Task<ConversationGroupContext>(bool forceVerify)> loadGroupContext
            = [](bool) -> QCoro::Task<ConversationGroupContext> { co_return ConversationGroupContext {}; };
        std::function<void(const std::optional<ChatGroupDetail> &detail)> showGroupDetail
            = [](const std::optional<ChatGroupDetail> &) {};
        // The service's newest page is being read: it holds what capture notices waited for.
        std::function<void()> readingLatestPage = [] {};
        // The service's messages are shown: their group context follows.
        std::function<void(const ConversationGroupContext &context, const QList<ImMessage> &loaded, qint64 generation)>
            groupLoaded = [](const ConversationGroupContext &, const QList<ImMessage> &, qint64) {};
        // The timeline shows the newest messages: they may be reported read.
        std::function<void()> caughtUp = [] {};
        // A load ended, shown or failed (the state says which).
        std::function<void()> loadFinished = [] {};
        std::function<void()> recoveryStarted = [] {};
        // A group's recovery refresh succeeded.
        std::function<void()> groupRecovered = [] {};
    };

    ConversationLoadHolder(ConversationPageContext &context, ConversationHistoryHolder &timeline);
    ~ConversationLoadHolder() override;

    void setLinks(Links links) { m_links = std::move(links); }
    // What the timeline and the sections read of the loading.
    [[nodiscard]] ConversationLoadPhase phase() const;

    // Takes the title and avatar of the route.
    void start();

    QCoro::Task<void> connectAndLoad();
    QCoro::Task<void> refreshAfterRecovery();
    void reloadAfterGuardReopened();
    // Shows the failure instead of the timeline (the timeline is cleared by the caller).
    void fail(const QString &reason);
    void refreshFriendRemarks();

    QCoro::Task<std::optional<ImConversation>> loadConversationMetadata(std::shared_ptr<ImChatClient> client);
    [[nodiscard]] std::optional<QString> displayTitle(const std::optional<QString> &raw) const;
    [[nodiscard]] QString defaultTitle() const;
    [[nodiscard]] QString connectionLabel(ImConnectionState state) const;

    // After a failed load or send: the group context checked again, or the C2C guard synchronised in the
    // background; answers why the conversation is closed, if it is.
    QCoro::Task<std::optional<QString>> recheckRelationshipAfterFailure(ConversationPageSessionScope scope);
    QCoro::Task<void> synchronizeC2cGuard();
    void synchronizeC2cGuardInBackground();

private:
    // Shows what the read cache holds before the service answers; reads are bounded by kCacheReadBound.
    QCoro::Task<void> showCachedMessages(qint64 generation, ConversationGroupContext context);
    QCoro::Task<void> runC2cGuardSynchronization();
    QCoro::Task<void> recoverFromLoadFailure(std::exception_ptr failure, qint64 generation);
    void finishLoad();

    ConversationHistoryHolder &m_timeline;
    Links m_links;
};

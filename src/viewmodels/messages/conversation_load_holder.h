#pragma once

#include "models/im/im_connection_state.h"
#include "models/im/im_conversation.h"
#include "viewmodels/messages/conversation_section_holder.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <exception>
#include <memory>
#include <optional>

class ImChatClient;
struct ConversationGroupContext;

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
    static constexpr std::chrono::milliseconds kCacheReadBound { 2000 };

    ConversationLoadHolder(ConversationPageContext &context, const ConversationPageHolders &holders);
    ~ConversationLoadHolder() override;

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
};

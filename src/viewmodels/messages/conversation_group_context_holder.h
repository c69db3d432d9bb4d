#pragma once

#include "models/chat/chat_group_detail.h"
#include "models/chat/group_message_pin_state.h"
#include "models/chat/group_message_role.h"
#include "models/im/im_message.h"
#include "utils/instant.h"
#include "viewmodels/messages/conversation_section_holder.h"

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class ClockTimer;
class ConversationHistoryHolder;

// The group a conversation screen shows and the dialogs it opens about it.
struct ConversationGroupContextState final {
    std::optional<ChatGroupDetail> groupDetail;
    bool accessEndedNoticeOpen = false;
    bool openingGroupSettings = false;
};

// The group context of a conversation screen: verifying the group the route names (both of its ids, the viewer
// an active member who may enter; a group this user just created is trusted for a while), the viewer's role,
// why the composer is closed (ended access, a group not active, the viewer muted, reopened once the mute ends)
// and the header's "群聊设置" action with the context reloaded after it.
class ConversationGroupContextHolder final : public ConversationSectionHolder<ConversationGroupContextState> {
    Q_OBJECT

public:
    // What the group context asks of the screen: the sender profiles and pins of messages, and the header's title.
    struct Links {
        std::function<QCoro::Task<void>(QList<ImMessage> messages, std::optional<qint64> generation, bool force)>
            resolveGroupProfiles = [](QList<ImMessage>, std::optional<qint64>, bool) -> QCoro::Task<void> { co_return; };
        std::function<QCoro::Task<std::optional<GroupMessagePinState>>(std::optional<qint64> generation)>
            refreshGroupMessagePin = [](std::optional<qint64>) -> QCoro::Task<std::optional<GroupMessagePinState>> {
            co_return std::nullopt;
        };
        // The group's name as the header's title.
        std::function<void(const QString &name)> showTitle = [](const QString &) {};
    };

    ConversationGroupContextHolder(ConversationPageContext &context, ConversationHistoryHolder &timeline);
    ~ConversationGroupContextHolder() override;

    void setLinks(Links links) { m_links = std::move(links); }

    QCoro::Task<ConversationGroupContext> loadGroupContext(bool forceVerify = false);
    [[nodiscard]] bool isVerifiedGroupDetail(const ChatGroupDetail &detail, qint64 chatGroupId) const;
    [[nodiscard]] bool hasFreshCreatedGroupReceipt(qint64 chatGroupId) const;
    // Shows the detail a load verified (none for a one-to-one page or a freshly created group).
    void showDetail(const std::optional<ChatGroupDetail> &detail);
    [[nodiscard]] std::optional<GroupMessageRole> viewerGroupRole() const;
    [[nodiscard]] bool viewerCanManageMessagePins() const;

    // After a load: sender profiles and pins of the loaded messages, the mute expiry, and for a group trusted on
    // its creation receipt the look at its detail once that trust ends.
    void finishGroupLoad(const ConversationGroupContext &context, const QList<ImMessage> &loaded, qint64 generation);
    [[nodiscard]] bool createdGroupCheckArmed() const;
    // Sender profiles and pins of loaded messages, together.
    QCoro::Task<void> loadGroupMessageContext(QList<ImMessage> messages, qint64 generation);
    // Redraws once the viewer's mute in the detail has ended (plus 100 ms), so the composer opens again.
    void scheduleMuteExpiry(const std::optional<ChatGroupDetail> &detail);
    [[nodiscard]] bool muteExpiryArmed() const;
    void stopMuteExpiry();

    // The header's "群聊设置" action, and the group context reloaded after it.
    QCoro::Task<void> openGroupSettings();
    QCoro::Task<void> refreshGroupContextAfterSettings();
    void accessEndedNoticeClosed();

    // Why the composer is closed for this group, if it is.
    [[nodiscard]] std::optional<QString> groupInputDisabledReason() const;
    [[nodiscard]] static std::optional<QString> groupInputDisabledReasonFor(const ChatGroupDetail &detail, Instant now);
    // Local time as year-month-day hour:minute, the year unpadded.
    [[nodiscard]] static QString formatMuteUntil(Instant time);

Q_SIGNALS:
    // The page shows the notice and reports back when it closed (accessEndedNoticeClosed()).
    void accessEndedNoticeRequested(const QString &text);

private:
    // Loads and shows the group's detail; a failure is toasted only when asked.
    QCoro::Task<void> refreshGroupContext(bool toastFailure);
    // A group trusted on its creation receipt has no detail; the role rests on the receipt, which lasts two
    // minutes. When it ends the detail is fetched, so the owner keeps the role (its badge, the pin right).
    void armCreatedGroupCheck();

    ConversationHistoryHolder &m_timeline;
    Links m_links;
    std::unique_ptr<ClockTimer> m_muteExpiryTimer;
    std::unique_ptr<ClockTimer> m_createdGroupCheckTimer;
};

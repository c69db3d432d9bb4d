#pragma once

#include "models/im/im_message.h"
#include "models/chat/chat_link_open_result.h"
#include "utils/chat_message_links.h"
#include "viewmodels/messages/conversation_history_holder.h"
#include "viewmodels/messages/conversation_message_action_rules.h"
#include "viewmodels/messages/conversation_section_holder.h"

#include <QList>
#include <QPoint>
#include <QSet>
#include <QString>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class ActionGuard;
class ConversationMessageActionOverlayController;
class ImMediaDraft;
struct ConversationMessageAction;
struct ImMessageReportSnapshot;

// The deletions a conversation screen has in flight.
struct ConversationMessageActionsState final {
    QSet<QString> deletingMessageIds;
};

// The message menu of a conversation screen and what its entries do that no other section owns: copying,
// replying, deleting this device's copy, removing a local copy, reporting, going to a quoted message; and chat
// links in messages: opening them (an app path, a share token, an official site, or any other site after the
// outside-site warning) and copying them, each guarded against a second start.
class ConversationMessageActionsHolder final : public ConversationSectionHolder<ConversationMessageActionsState> {
    Q_OBJECT

public:
    // Opens the report screen for a chat message and answers whether a report was filed; set by the page.
    using MessageReportOpener = std::function<QCoro::Task<bool>(ImMessageReportSnapshot snapshot, QString title)>;
    // The outside-site warning: answers the continue action's result, or Ignored. Set by the page; without one an
    // outside link is not opened.
    using ExternalLinkConfirmation = std::function<QCoro::Task<ChatLinkOpenResult>(
        QUrl uri, std::function<bool()> stillActive, std::function<QCoro::Task<ChatLinkOpenResult>()> onContinue)>;
    // Pushes an app path and completes once that screen was closed. Set by the page.
    using LinkRoutePusher = std::function<QCoro::Task<void>(QString location)>;

    // What the menu's entries ask of the screen, which passes each on to the section it belongs to.
    struct Links {
        // Fills in what the other sections know of the message: sends running, its draft, recalls, pins.
        std::function<void(const ImMessage &message, ConversationMessageActionContext &context)> describe
            = [](const ImMessage &, ConversationMessageActionContext &) {};
        std::function<QCoro::Task<void>(ImMessage message)> retryText
            = [](ImMessage) -> QCoro::Task<void> { co_return; };
        std::function<void(const QString &localId)> retryMedia = [](const QString &) {};
        std::function<void(const ImMessage &message)> showReadMembers = [](const ImMessage &) {};
        std::function<QCoro::Task<void>(ImMessage message)> recall = [](ImMessage) -> QCoro::Task<void> { co_return; };
        std::function<QCoro::Task<void>(ImMessage message, bool isImage)> saveAttachment
            = [](ImMessage, bool) -> QCoro::Task<void> { co_return; };
        std::function<QCoro::Task<void>(ImMessage message)> togglePin
            = [](ImMessage) -> QCoro::Task<void> { co_return; };
        std::function<void(const ImMessage &message)> setReplyTarget = [](const ImMessage &) {};
        std::function<void(const std::function<bool(const ImMessage &)> &matches)> clearReplyTargetIf
            = [](const std::function<bool(const ImMessage &)> &) {};
        // The local copies the user removes: a media copy's draft, or the text copy's send record.
        std::function<std::shared_ptr<ImMediaDraft>(const QString &localId)> mediaDraft
            = [](const QString &) { return std::shared_ptr<ImMediaDraft>(); };
        std::function<void(const QString &localId)> forgetDraft = [](const QString &) {};
        std::function<void(const QString &localId)> forgetTextCopy = [](const QString &) {};
        std::function<QCoro::Task<void>()> stopVoicePlayback = []() -> QCoro::Task<void> { co_return; };
        std::function<QCoro::Task<void>(std::shared_ptr<ImMediaDraft> draft)> releaseMedia
            = [](std::shared_ptr<ImMediaDraft>) -> QCoro::Task<void> { co_return; };
    };

    ConversationMessageActionsHolder(ConversationPageContext &context, ConversationHistoryHolder &timeline);
    ~ConversationMessageActionsHolder() override;

    void setLinks(Links links) { m_links = std::move(links); }

    [[nodiscard]] ConversationMessageActionOverlayController &actionOverlay() const { return *m_actionOverlay; }
    // Opens the menu of what the message offers at the global position, the link's entries first; closes any
    // shown menu when it offers nothing.
    void showMessageActions(
        const ImMessage &message, QPoint globalPosition, const std::optional<ChatMessageLink> &link = std::nullopt);
    [[nodiscard]] QList<ConversationMessageAction> messageActions(
        const ImMessage &message, const std::optional<ChatMessageLink> &link = std::nullopt);
    void dismissMessageActions();
    [[nodiscard]] bool canDeleteMessage(const ImMessage &message) const;
    [[nodiscard]] bool canReportMessage(const ImMessage &message) const;
    void copyMessage(const ImMessage &message);
    void replyToMessage(const ImMessage &message);
    // Deletes this device's copy through the chat client and hides it on this page.
    QCoro::Task<void> deleteMessage(ImMessage message);
    void hideMessageForCurrentPage(const ImMessage &message);
    void removeLocalRecord(const ImMessage &message);
    QCoro::Task<void> reportMessage(ImMessage message);
    void locateReply(const ImReplyReference &reply);
    void setMessageReportOpener(MessageReportOpener opener);

    // Chat links.
    [[nodiscard]] QList<ConversationMessageAction> linkActions(
        const std::optional<ChatMessageLink> &link, const ImMessage &message);
    QCoro::Task<void> copyChatLink(ChatMessageLink link);
    QCoro::Task<void> openChatLink(ChatMessageLink link, ImMessage message);
    void setLinkHosts(ExternalLinkConfirmation confirmation, LinkRoutePusher pusher);

Q_SIGNALS:
    // Glide the timeline to this share of its scroll range (0 the start, 1 the end).
    void scrollToFractionRequested(double fraction);

private:
    [[nodiscard]] bool linkStillActive(const SessionIdentity &identity) const;
    [[nodiscard]] QCoro::Task<void> runChatLinkOpening(ChatMessageLink link, ImMessage message);
    [[nodiscard]] QCoro::Task<void> releaseRemovedDraft(std::shared_ptr<ImMediaDraft> draft);

    ConversationHistoryHolder &m_timeline;
    Links m_links;
    ConversationMessageActionOverlayController *m_actionOverlay = nullptr; // a child of the holder
    MessageReportOpener m_messageReportOpener;
    ExternalLinkConfirmation m_externalLinkConfirmation;
    LinkRoutePusher m_linkRoutePusher;
    std::shared_ptr<ActionGuard> m_copyLinkGuard;
    std::shared_ptr<ActionGuard> m_openLinkGuard;
};

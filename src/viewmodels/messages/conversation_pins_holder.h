#pragma once

#include "models/chat/group_message_pin_state.h"
#include "models/im/im_message.h"
#include "viewmodels/messages/conversation_page_pin_presenters.h"
#include "viewmodels/messages/conversation_history_holder.h"
#include "viewmodels/messages/conversation_section_holder.h"

#include <QSet>
#include <QString>

#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

class GroupMessageContextRepository;

// The group's pinned messages as a conversation screen shows them, and the pin work it has in flight.
struct ConversationPinsState final {
    // The pins shown, none until first loaded (pinIndex points into it, clamped by readers).
    std::optional<GroupMessagePinState> pinState;
    int pinIndex = 0;
    bool unpinningAll = false; // a pin change (pin, unpin one, unpin all) is in flight
    QSet<QString> locatingPinIds;
    bool confirmingUnpinAll = false;
    bool openingPinnedList = false;
};

// Group message pins on a conversation screen: the pins shown (an answer older than the shown version never
// replaces them; recalled messages never show), pinning and unpinning one message at a time with the version the
// viewer saw, the banner's stepping and going to a pinned message (loaded from the chat service when it is not
// shown), and the pin list with its actions.
class ConversationPinsHolder final : public ConversationSectionHolder<ConversationPinsState> {
    Q_OBJECT

public:
    static constexpr qsizetype kPinPreviewMaxUnits = 120;

    // What pins ask of the screen: the viewer's right to change them, and the sender profiles of located messages.
    struct Links {
        std::function<bool()> viewerCanManagePins = [] { return false; };
        std::function<QCoro::Task<void>(QList<ImMessage> messages, std::optional<qint64> generation)>
            resolveGroupProfiles = [](QList<ImMessage>, std::optional<qint64>) -> QCoro::Task<void> { co_return; };
    };

    ConversationPinsHolder(ConversationPageContext &context, ConversationHistoryHolder &timeline);
    ~ConversationPinsHolder() override;

    void setLinks(Links links) { m_links = std::move(links); }

    [[nodiscard]] bool canPinMessage(const ImMessage &message) const;
    [[nodiscard]] bool isCurrentPinnedMessage(const ImMessage &message) const;
    // The pin state now shown, or none; an answer older than the shown version never replaces it.
    QCoro::Task<std::optional<GroupMessagePinState>> refreshGroupMessagePin(
        std::optional<qint64> expectedSessionGeneration = std::nullopt);
    QCoro::Task<void> toggleMessagePin(ImMessage message);
    QCoro::Task<void> unpinAll(GroupMessagePinState confirmed);
    QCoro::Task<void> unpinPinnedEntry(GroupPinnedMessage pin);
    // Drops the recalled message's pin; true when one was dropped.
    bool dropRecalledPin(const QString &messageId);

    [[nodiscard]] GroupMessagePinState withoutRecalledPin(const GroupMessagePinState &state) const;
    [[nodiscard]] int pinIndexAfterReplacement(const GroupMessagePinState &next) const;
    [[nodiscard]] static std::optional<QString> pinPreview(const ImMessage &message);
    [[nodiscard]] static GroupMessagePinState pinMutationDisplayState(const GroupMessagePinState &answer,
        bool wasPinned, const ImMessage &message, const GroupMessagePinState &before);
    [[nodiscard]] static GroupMessagePinState mergePinPreviews(
        const GroupMessagePinState &fresh, const GroupMessagePinState &previous);

    // The banner and the list.
    [[nodiscard]] std::optional<GroupPinnedMessage> displayedPinnedMessage() const;
    // Where the displayed pin stands among the pins, found by its id; 0 when it is not found.
    [[nodiscard]] int displayedPinPosition() const;
    void cyclePinnedMessage();
    QCoro::Task<void> locatePinnedMessage(GroupPinnedMessage pin);
    // How the page shows the pin list and asks before unpinning all; set once by the page.
    void setPinPresenters(GroupPinnedListPresenter listPresenter, GroupUnpinAllConfirmation confirmation);
    QCoro::Task<void> openPinnedMessageList();
    QCoro::Task<void> confirmAndUnpinAll();

private:
    [[nodiscard]] std::shared_ptr<GroupMessageContextRepository> pinRepository() const;
    [[nodiscard]] const QSet<QString> &recalledMessageIds() const;
    void showPins(const GroupMessagePinState &pins, int index);
    void setChanging(bool changing);
    QCoro::Task<void> reportPinFailure(std::exception_ptr failure, ConversationPageSessionScope scope, QString general);
    // Ends a pin change: a failure is reported, then the change is no longer in flight.
    QCoro::Task<void> finishPinChange(std::exception_ptr failure, ConversationPageSessionScope scope, QString general);
    QCoro::Task<std::optional<GroupPinnedListChoice>> openPinnedMessageListOnce();
    QCoro::Task<void> confirmAndUnpinAllOnce();

    ConversationHistoryHolder &m_timeline;
    Links m_links;
    GroupPinnedListPresenter m_pinnedListPresenter;
    GroupUnpinAllConfirmation m_unpinAllConfirmation;
};

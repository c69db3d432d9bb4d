#pragma once

#include "models/im/im_conversation_list.h"
#include "providers/async_value.h"
#include "providers/ref.h"
#include "providers/state_holder.h"
#include "stores/groups/group_access_state.h"
#include "stores/messages/conversation_pins.h"

#include <QHash>
#include <QSet>
#include <QString>

#include <optional>

// The conversation list as the chats list, the main tab bar and the share sheet show it: the controller's list
// without the peers and groups that ended since it was loaded, with the local pins, sorted; loading and failure keep
// the previous value made the same way. While none of those changes any conversation of the list (the common case)
// it is the controller's list itself. A change of the controller's list that it can follow (a live update) touches
// only the conversations it changed, here and in the unread sum, and the list made tells its readers the same way
// what changed; new ended peers, group access or pins make the list anew.
class DisplayedImConversations final : public StateHolder<AsyncValue<ImConversationList>> {
    Q_OBJECT

public:
    // `ref` is the provider build that made the holder; it listens through it for as long as that build lives.
    explicit DisplayedImConversations(Ref ref);

    // One conversation of the controller's list as the displayed list holds it: none for an ended peer or a group
    // whose access ended, else with its local pin, if any.
    [[nodiscard]] static std::optional<ImConversation> displayed(const ImConversation &conversation,
        const QSet<QString> &terminatedPeers, const GroupAccessState &access,
        const QHash<QString, ConversationPin> &pins);

private:
    void sourceChanged(const AsyncValue<ImConversationList> &source);
    void inputsChanged();
    void readInputs();
    // The displayed list of the whole source list, or of the one shown with the source's changes since.
    [[nodiscard]] ImConversationList made(const ImConversationList &source) const;
    [[nodiscard]] ImConversationList followed(
        const ImConversationList &source, const QList<const ImConversationListChange *> &changes) const;
    // The entry as the displayed list holds it differs from the controller's (or is not held at all).
    [[nodiscard]] bool shownOtherwise(const ImConversation &conversation) const;
    void publish();

    Ref m_ref;
    AsyncValue<ImConversationList> m_source; // the controller's state the shown list was made of
    ImConversationList m_shown;
    QSet<QString> m_terminatedPeers;
    GroupAccessState m_access;
    QHash<QString, ConversationPin> m_pins;
};

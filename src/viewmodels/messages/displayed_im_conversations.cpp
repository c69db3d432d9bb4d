#include "viewmodels/messages/displayed_im_conversations.h"

#include "stores/groups/group_access_providers.h"
#include "stores/messages/c2c_guard_providers.h"
#include "viewmodels/messages/im_conversation_view_model_providers.h"

DisplayedImConversations::DisplayedImConversations(Ref ref)
    : m_ref(std::move(ref))
{
    readInputs();
    const QPointer<DisplayedImConversations> self(this);
    const auto changedInput = [self](const auto &) {
        if (self)
            self->inputsChanged();
    };
    m_ref.listen(c2cTerminatedPeersProvider, changedInput);
    m_ref.listen(groupAccessProvider, changedInput);
    m_ref.listen(conversationPinsProvider, changedInput);
    m_ref.listen(imConversationsProvider, [self](const AsyncValue<ImConversationList> &source) {
        if (self)
            self->sourceChanged(source);
    });
    sourceChanged(m_ref.read(imConversationsProvider));
}

std::optional<ImConversation> DisplayedImConversations::displayed(const ImConversation &conversation,
    const QSet<QString> &terminatedPeers, const GroupAccessState &access, const QHash<QString, ConversationPin> &pins)
{
    const bool c2c = conversation.key.kind == ImConversationKind::C2c;
    if (c2c ? terminatedPeers.contains(conversation.key.targetId) : access.contains(conversation.key.targetId))
        return std::nullopt;
    ImConversation copy = conversation;
    if (!pins.isEmpty()) {
        const auto pin = pins.constFind(conversation.key.value());
        if (pin != pins.constEnd())
            copy.isPinned = pin->pinned;
    }
    return copy;
}

void DisplayedImConversations::readInputs()
{
    m_terminatedPeers = m_ref.read(c2cTerminatedPeersProvider);
    m_access = m_ref.read(groupAccessProvider);
    m_pins = m_ref.read(conversationPinsProvider);
}

void DisplayedImConversations::sourceChanged(const AsyncValue<ImConversationList> &source)
{
    const std::optional<ImConversationList> &list = source.maybeValue();
    if (!list) {
        m_shown = {};
    } else if (const std::optional<ImConversationList> &before = m_source.maybeValue()) {
        const std::optional<QList<const ImConversationListChange *>> changes = list->changesFrom(*before);
        m_shown = changes ? followed(*list, *changes) : made(*list);
    } else {
        m_shown = made(*list);
    }
    m_source = source;
    publish();
}

void DisplayedImConversations::inputsChanged()
{
    readInputs();
    if (const std::optional<ImConversationList> &list = m_source.maybeValue())
        m_shown = made(*list);
    publish();
}

bool DisplayedImConversations::shownOtherwise(const ImConversation &conversation) const
{
    if (conversation.key.kind == ImConversationKind::C2c ? m_terminatedPeers.contains(conversation.key.targetId)
                                                        : m_access.contains(conversation.key.targetId))
        return true;
    if (m_pins.isEmpty())
        return false;
    const auto pin = m_pins.constFind(conversation.key.value());
    return pin != m_pins.constEnd() && pin->pinned != conversation.isPinned;
}

ImConversationList DisplayedImConversations::made(const ImConversationList &source) const
{
    // Each ended peer, ended group and pin looked up: while none changes a conversation, the list is the source.
    bool otherwise = false;
    for (const QString &peer : m_terminatedPeers)
        otherwise = otherwise || source.find(ImConversationKey::c2c(peer));
    for (const GroupAccessState::Entry &entry : m_access.entries())
        otherwise = otherwise || source.find(ImConversationKey::group(entry.first));
    for (auto pin = m_pins.cbegin(); !otherwise && pin != m_pins.cend(); ++pin) {
        const std::optional<ImConversationKey> key = ImConversationKey::fromValue(pin.key());
        const ImConversation *conversation = key ? source.find(*key) : nullptr;
        otherwise = conversation && conversation->isPinned != pin->pinned;
    }
    if (!otherwise)
        return source;
    QList<ImConversation> shown;
    shown.reserve(source.size());
    for (const ImConversation &conversation : source) {
        if (std::optional<ImConversation> entry = displayed(conversation, m_terminatedPeers, m_access, m_pins))
            shown.append(std::move(*entry));
    }
    return ImConversationList(shown);
}

ImConversationList DisplayedImConversations::followed(
    const ImConversationList &source, const QList<const ImConversationListChange *> &changes) const
{
    // The source itself while it is shown as it is and the changes keep it so.
    if (m_source.maybeValue() && m_shown.isSharedWith(*m_source.maybeValue())) {
        bool otherwise = false;
        for (const ImConversationListChange *change : changes) {
            for (const ImConversation &conversation : change->upserted)
                otherwise = otherwise || shownOtherwise(conversation);
        }
        if (!otherwise)
            return source;
    }
    ImConversationList shown = m_shown;
    for (const ImConversationListChange *change : changes) {
        QList<ImConversation> upserted;
        QList<ImConversationKey> removed = change->removed;
        for (const ImConversation &conversation : change->upserted) {
            if (std::optional<ImConversation> entry = displayed(conversation, m_terminatedPeers, m_access, m_pins))
                upserted.append(std::move(*entry));
            else
                removed.append(conversation.key);
        }
        shown = shown.edited(upserted, removed);
    }
    return shown;
}

void DisplayedImConversations::publish()
{
    if (!m_source.hasValue()) {
        setState(m_source);
        return;
    }
    const AsyncValue<ImConversationList> shown = AsyncValue<ImConversationList>::data(m_shown);
    if (m_source.isLoading())
        setState(AsyncValue<ImConversationList>::loading(shown));
    else if (m_source.hasError())
        setState(AsyncValue<ImConversationList>::error(m_source.error(), m_source.errorMessage()).copyWithPrevious(shown));
    else
        setState(shown);
}

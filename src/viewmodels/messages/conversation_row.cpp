/*
 * Holds a row's conversation, key and revision ready and puts off working out its look until
 * something reads it. Copies of a row share one slot, so the first read through any copy resolves
 * it for them all. deferred() fills the slot with inputs, the constructor fills it with a finished
 * look, and content() serves both. A default-made row has no slot, so test it before reading from
 * it.
 */
#include "viewmodels/messages/conversation_row.h"

#include "viewmodels/messages/conversation_row_rules.h"

struct ConversationRow::Slot final {
    ImConversation conversation;
    quint64 revision = 0;
    std::shared_ptr<const ConversationRowSources> sources; // until resolved
    mutable QString keyValue;
    mutable std::optional<ConversationRowContent> content;
    std::shared_ptr<const ConversationRowContent> resolved; // a row resolved already
};

ConversationRow::ConversationRow(std::shared_ptr<const ConversationRowContent> resolved)
{
    if (!resolved)
        return;
    m_slot = std::make_shared<Slot>();
    m_slot->conversation = resolved->conversation;
    m_slot->revision = resolved->revision;
    m_slot->keyValue = resolved->keyValue;
    // Moved last, because the lines above still read from it.
    m_slot->resolved = std::move(resolved);
}

ConversationRow ConversationRow::deferred(
    const ImConversation &conversation, std::shared_ptr<const ConversationRowSources> sources, quint64 revision)
{
    ConversationRow row;
    row.m_slot = std::make_shared<Slot>();
    row.m_slot->conversation = conversation;
    row.m_slot->revision = revision;
    row.m_slot->sources = std::move(sources);
    return row;
}

const ConversationRowContent &ConversationRow::content() const
{
    // This const method writes to the shared slot without a lock, so a row's first read must not
    // run on two threads at once.
    Slot &slot = *m_slot;
    if (slot.resolved)
        return *slot.resolved;
    if (!slot.content) {
        static const ConversationRowSources kNoSources;
        slot.content = ConversationRowRules::resolve(slot.conversation, slot.sources ? *slot.sources : kNoSources);
        slot.content->revision = slot.revision;
        // Only the finished look is needed from here on; the source maps are freed once nothing
        // else holds them.
        slot.sources.reset();
    }
    return *slot.content;
}

const ImConversation &ConversationRow::conversation() const
{
    return m_slot->conversation;
}

const QString &ConversationRow::keyValue() const
{
    if (m_slot->resolved)
        return m_slot->resolved->keyValue;
    if (m_slot->content)
        return m_slot->content->keyValue;
    if (m_slot->keyValue.isEmpty())
        m_slot->keyValue = m_slot->conversation.key.value();
    return m_slot->keyValue;
}

quint64 ConversationRow::revision() const
{
    return m_slot->revision;
}

bool ConversationRow::isResolved() const
{
    return m_slot->resolved || m_slot->content;
}

/*
 * Ties the mention search to its three partners: the composer's input it follows, the panel that
 * shows its state, and the page state that supplies the group and the recent messages. Results
 * flow from the search to the panel; picks and retries flow back from the panel to the search.
 */
#include "pages/messages/conversation_page_mentions.h"

#include "components/messages/conversation_mention_panel.h"
#include "utils/clock.h"
#include "viewmodels/messages/conversation_group_context_holder.h"
#include "viewmodels/messages/conversation_history_holder.h"
#include "viewmodels/messages/conversation_mention_candidates.h"
#include "viewmodels/messages/conversation_mention_search.h"
#include "viewmodels/messages/conversation_page_state.h"

ConversationPageMentions::ConversationPageMentions(ConversationPageState &state, ProviderContainer &container,
    ConversationMentionController &input, ConversationMentionPanel &panel, Clock &clock, QObject *parent)
    : QObject(parent)
    , m_state(state)
{
    ConversationPageState *pageState = &state;
    m_search = new ConversationMentionSearch(&input, clock, conversationMentionCandidateFetcher(container), this);
    // The callback reads the history at the moment the search asks, so speakers who arrive after
    // construction count too.
    m_search->setRecentSpeakers(
        [pageState] { return ConversationMentionSearch::recentSpeakersOf(pageState->history().state().messages); });
    m_groupId = groupId();
    m_search->setGroupId(m_groupId);
    // A group id that a load found later (a route without one) starts the search there too.
    connect(pageState, &ConversationPageState::changed, this, [this] {
        // The state signals many changes that leave the group alone, so the search is told only
        // when the id differs. From no id to 42 passes 42 on; no id to no id, as on a one-to-one
        // page, does nothing.
        if (const std::optional<qint64> next = groupId(); next != m_groupId) {
            m_groupId = next;
            m_search->setGroupId(next);
        }
    });

    ConversationMentionPanel *shown = &panel;
    connect(m_search, &ConversationMentionSearch::stateChanged, shown,
        [this, shown] { shown->setSearchState(m_search->state()); });
    connect(shown, &ConversationMentionPanel::candidateSelected, m_search,
        [this](const ChatGroupMember &member) { m_search->select(member); });
    connect(shown, &ConversationMentionPanel::retryRequested, m_search, [this] { m_search->schedule(); });
}

std::optional<qint64> ConversationPageMentions::groupId() const
{
    if (!m_state.isGroup())
        return std::nullopt;
    // The route's id wins over the loaded record, so a load cannot move the search to another id
    // when the route named one.
    if (m_state.args().chatGroupId)
        return m_state.args().chatGroupId;
    const std::optional<ChatGroupDetail> &detail = m_state.group().state().groupDetail;
    return detail ? std::optional<qint64>(detail->id) : std::nullopt;
}

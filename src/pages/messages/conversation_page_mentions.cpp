#include "pages/messages/conversation_page.h"

#include "components/messages/conversation_mention_panel.h"
#include "utils/clock.h"
#include "viewmodels/messages/conversation_group_context_holder.h"
#include "viewmodels/messages/conversation_history_holder.h"
#include "viewmodels/messages/conversation_mention_candidates.h"
#include "viewmodels/messages/conversation_mention_search.h"
#include "viewmodels/messages/conversation_page_state.h"

// Mentions in a group: the member search follows the composer's text and feeds the panel above it; a picked
// member goes into the text as "@" and the nickname, and the send takes the mention with the text.
void ConversationPage::connectMentions(Clock *clock)
{
    ConversationPageState *state = m_state.get();
    m_mentionSearch = new ConversationMentionSearch(
        m_mentionController, clock ? *clock : Clock::system(), conversationMentionCandidateFetcher(m_container), this);
    m_mentionSearch->setRecentSpeakers(
        [state] { return ConversationMentionSearch::recentSpeakersOf(state->history().state().messages); });
    const auto groupId = [state]() -> std::optional<qint64> {
        if (!state->isGroup())
            return std::nullopt;
        if (state->args().chatGroupId)
            return state->args().chatGroupId;
        const std::optional<ChatGroupDetail> &detail = state->group().state().groupDetail;
        return detail ? std::optional<qint64>(detail->id) : std::nullopt;
    };
    m_mentionSearch->setGroupId(groupId());
    // A group id that a load found later (a route without one) starts the search there too.
    connect(state, &ConversationPageState::changed, this, [this, groupId] {
        if (const std::optional<qint64> next = groupId(); next != m_mentionGroupId) {
            m_mentionGroupId = next;
            m_mentionSearch->setGroupId(next);
        }
    });
    m_mentionGroupId = groupId();

    connect(m_mentionSearch, &ConversationMentionSearch::stateChanged, this, [this] {
        const ConversationMentionSearchState &search = m_mentionSearch->state();
        m_mentionPanel->setSearchState(search);
    });
    connect(m_mentionPanel, &ConversationMentionPanel::candidateSelected, m_mentionSearch,
        [this](const ChatGroupMember &member) { m_mentionSearch->select(member); });
    connect(m_mentionPanel, &ConversationMentionPanel::retryRequested, m_mentionSearch,
        [this] { m_mentionSearch->schedule(); });
}

/*
 * Turns the query at the caret into a sorted list of group members. A change of the controller's
 * value runs schedule, which publishes a loading state, stores the group and keyword and starts
 * the timer; when it fires, loadCandidates fetches, filters, sorts and publishes. The request
 * number links these steps: schedule raises it for a new search and clearSearch when there is
 * nothing to search.
 */
#include "viewmodels/messages/conversation_mention_search.h"

#include "async/fire_and_forget.h"
#include "models/im/im_message.h"
#include "utils/clock.h"
#include "utils/text.h"
#include "viewmodels/messages/conversation_mention_controller.h"

#include <QSet>

#include <algorithm>
#include <chrono>

namespace {

QString mentionSortText(const ChatGroupMember &member)
{
    const QString key = Text::trim(member.nicknameSortKey);
    return (key.isEmpty() ? member.nickname : key).toLower();
}

} // namespace

ConversationMentionSearch::ConversationMentionSearch(
    ConversationMentionController *controller, Clock &clock, CandidateFetcher fetcher, QObject *parent)
    : ScreenStateHolder({}, {}, ActionGuard::kDefaultInterval, {}, parent)
    , m_controller(controller)
    , m_fetcher(std::move(fetcher))
    , m_timer(clock.createTimer())
{
    // A search belongs to the request it was started for: a newer keystroke or a cleared query drops its answer.
    setActionScope(ScreenAction::scopeOf<quint64>([this] { return m_request; }));
    connect(m_timer.get(), &ClockTimer::timeout, this, [this] {
        if (!m_pendingLoad)
            return;
        // This copies the pair, so both values stay valid after the reset.
        const auto [groupId, keyword] = *m_pendingLoad;
        m_pendingLoad.reset();
        fireAndForget(loadCandidates(groupId, keyword));
    });
    if (controller)
        connect(controller, &ConversationMentionController::valueChanged, this, &ConversationMentionSearch::schedule);
}

ConversationMentionSearch::~ConversationMentionSearch() = default;

void ConversationMentionSearch::setGroupId(std::optional<qint64> groupId)
{
    m_groupId = groupId;
    schedule();
}

void ConversationMentionSearch::schedule()
{
    const std::optional<ConversationMentionQuery> query
        = m_controller ? m_controller->activeQuery() : std::optional<ConversationMentionQuery>();
    if (!m_groupId || *m_groupId < 1 || !query) {
        clearSearch();
        return;
    }
    const QString keyword = Text::trim(query->text);
    // The value also changes when only the caret moves, and the same keyword then keeps its
    // running search or its list. After a failure or an empty result neither condition holds, so a
    // retry searches again.
    if (state().query == keyword && (state().loading || !state().candidates.isEmpty()))
        return;
    m_timer->stop();
    ++m_request;
    setState(ConversationMentionSearchState { keyword, {}, true, std::nullopt });
    m_pendingLoad = std::make_pair(*m_groupId, keyword);
    // With "@", "a" and "n" typed 100 ms apart, the bare mark is searched at once, "a" is replaced
    // while it waits, and "an" is searched 180 ms after its last key.
    m_timer->start(std::chrono::milliseconds(keyword.isEmpty() ? 0 : kDebounceMs), true);
}

void ConversationMentionSearch::select(const ChatGroupMember &member)
{
    // The member may come from the candidates in the state, which the signal sent by this call can
    // clear, so it must not be read afterwards.
    if (m_controller)
        m_controller->selectMention(member);
    // A refused member changes no text and sends no signal, so the panel is closed here as well.
    clearSearch();
}

void ConversationMentionSearch::clearSearch()
{
    m_timer->stop();
    m_pendingLoad.reset();
    ++m_request;
    // Ordinary typing outside a query gets here on every change; an idle state is not published
    // again.
    if (!state().isIdle())
        setState(ConversationMentionSearchState {});
}

void ConversationMentionSearch::showActionError(const QString &)
{
    ConversationMentionSearchState next = state();
    // The query stays in the state, so the panel remains open with the error.
    next.loading = false;
    next.error = QStringLiteral("成员加载失败");
    setState(std::move(next));
}

QCoro::Task<void> ConversationMentionSearch::loadCandidates(qint64 groupId, QString keyword)
{
    // A cancellation (the session that asked has ended, its page goes away) shows nothing.
    auto body = [this, groupId, keyword](ScreenAction &action) -> QCoro::Task<void> {
        const auto fetcher = m_fetcher;
        const CursorPage<ChatGroupMember> page = co_await action.wait(fetcher(groupId, keyword));
        QList<ChatGroupMember> members;
        for (const ChatGroupMember &member : page.items) {
            // selectMention refuses a member without a chat user id, so such a member is not
            // offered.
            if (!Text::isBlank(member.imUserId))
                members.append(member);
        }
        const QStringList speakers = m_recentSpeakers ? m_recentSpeakers() : QStringList();
        // Read after the wait, so the result is added to the state as it is now.
        ConversationMentionSearchState next = state();
        next.candidates = sortCandidates(std::move(members), keyword, speakers);
        next.loading = false;
        setState(std::move(next));
    };
    co_await runSideAction(std::move(body));
}

QStringList ConversationMentionSearch::recentSpeakersOf(const QList<ImMessage> &messages)
{
    QStringList speakers;
    QSet<QString> seen;
    int walked = 0;
    // The window counts messages, not speakers: blank and repeated senders use it up too. Senders
    // a, b, a, c, oldest first, give c, a, b.
    for (auto it = messages.crbegin(); it != messages.crend() && walked < kRecentMessageWindow; ++it, ++walked) {
        const QString sender = Text::trim(it->senderId);
        if (sender.isEmpty() || seen.contains(sender))
            continue;
        seen.insert(sender);
        speakers.append(sender);
    }
    return speakers;
}

QList<ChatGroupMember> ConversationMentionSearch::sortCandidates(
    QList<ChatGroupMember> members, const QString &keyword, const QStringList &recentSpeakers)
{
    const QString lowerKeyword = keyword.toLower();
    const auto rank = [&](const ChatGroupMember &member) {
        const qsizetype index = recentSpeakers.indexOf(Text::trim(member.imUserId));
        // Members who have not spoken share the rank behind the last speaker: with two speakers
        // the ranks are 0 and 1, and 2 for the others. An empty keyword is a prefix of every
        // nickname, so among those the sort text decides.
        return index < 0 ? recentSpeakers.size() : index;
    };
    std::stable_sort(members.begin(), members.end(), [&](const ChatGroupMember &a, const ChatGroupMember &b) {
        const qsizetype rankA = rank(a);
        const qsizetype rankB = rank(b);
        if (rankA != rankB)
            return rankA < rankB;
        const bool prefixA = a.nickname.toLower().startsWith(lowerKeyword);
        const bool prefixB = b.nickname.toLower().startsWith(lowerKeyword);
        if (prefixA != prefixB)
            return prefixA;
        return mentionSortText(a) < mentionSortText(b);
    });
    return members;
}

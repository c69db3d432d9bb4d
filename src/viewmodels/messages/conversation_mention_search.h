#pragma once

#include "models/chat/chat_group_member.h"
#include "models/common/cursor_page.h"
#include "viewmodels/common/screen_state_holder.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class Clock;
class ClockTimer;
class ConversationMentionController;
struct ImMessage;

// What the mention panel shows. No query: the panel is hidden.
struct ConversationMentionSearchState final {
    std::optional<QString> query;
    QList<ChatGroupMember> candidates;
    bool loading = false;
    std::optional<QString> error; // "成员加载失败" after a failed search

    [[nodiscard]] bool isIdle() const { return !query && candidates.isEmpty() && !loading && !error; }
};

// The group member search behind the mention panel. It follows the controller: whenever the caret stands
// in a mention query of a group conversation it searches the first page of candidates, 180 ms after the
// last keystroke (at once for a bare "@"); a late answer for an older keyword is dropped.
class ConversationMentionSearch final : public ScreenStateHolder<ConversationMentionSearchState> {
    Q_OBJECT

public:
    // The first page of the group's mention candidates for the trimmed keyword ("" for none).
    using CandidateFetcher = std::function<QCoro::Task<CursorPage<ChatGroupMember>>(qint64 groupId, QString keyword)>;
    // Chat user ids of the conversation's recent senders, most recent first.
    using RecentSpeakers = std::function<QStringList()>;

    static constexpr int kDebounceMs = 180;
    static constexpr int kRecentMessageWindow = 100;

    ConversationMentionSearch(ConversationMentionController *controller, Clock &clock, CandidateFetcher fetcher,
        QObject *parent = nullptr);
    ~ConversationMentionSearch() override;

    // The conversation's group id; none (or below 1) for a one-to-one conversation, which never searches.
    void setGroupId(std::optional<qint64> groupId);
    void setRecentSpeakers(RecentSpeakers recentSpeakers) { m_recentSpeakers = std::move(recentSpeakers); }

    // Runs on every change of the controller's value and from the panel's retry.
    void schedule();
    // Inserts the member at the query and hides the panel.
    void select(const ChatGroupMember &member);

    // The distinct trimmed senders of the last 100 messages (oldest first in the list), most recent first.
    [[nodiscard]] static QStringList recentSpeakersOf(const QList<ImMessage> &messages);
    // Recent speakers first (the more recent before), then nicknames starting with the keyword, then by sort
    // text (the sort key when not blank, else the nickname), all compared in lower case.
    [[nodiscard]] static QList<ChatGroupMember> sortCandidates(
        QList<ChatGroupMember> members, const QString &keyword, const QStringList &recentSpeakers);

protected:
    // A failed search shows in the panel as "成员加载失败", whatever failed.
    void showActionError(const QString &message) override;

private:
    void clearSearch();
    QCoro::Task<void> loadCandidates(qint64 groupId, QString keyword);

    QPointer<ConversationMentionController> m_controller;
    CandidateFetcher m_fetcher;
    RecentSpeakers m_recentSpeakers;
    std::unique_ptr<ClockTimer> m_timer;
    std::optional<qint64> m_groupId;
    quint64 m_request = 0;
    std::optional<std::pair<qint64, QString>> m_pendingLoad;
};

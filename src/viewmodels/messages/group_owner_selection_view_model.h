#pragma once

#include "models/chat/chat_group_member.h"
#include "platform/session/session_identity.h"
#include "viewmodels/common/screen_state_holder.h"

#include <QList>
#include <QSet>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class Clock;
class ClockTimer;
class ProviderContainer;

struct GroupOwnerSelectionState final {
    // The candidates, in list order: every active member but the owner.
    QList<ChatGroupMember> members;
    bool hasMore = true;
    bool loading = false;
    bool failed = false;

    friend bool operator==(const GroupOwnerSelectionState &, const GroupOwnerSelectionState &) = default;
};

// "选择新群主": the owner picks the member who is to become the next owner; the page only chooses, its caller
// transfers. Pages through the group's active members by keyword; a cursor seen before ends the list without an
// error, and a search voids the loads it supersedes.
class GroupOwnerSelectionViewModel final : public ScreenStateHolder<GroupOwnerSelectionState> {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds kSearchPause { 300 };

    // The container and the clock must outlive the holder.
    GroupOwnerSelectionViewModel(
        ProviderContainer &container, qint64 chatGroupId, Clock &clock, QObject *parent = nullptr);
    ~GroupOwnerSelectionViewModel() override;

    void start();
    // The next page, or with reset the first one again.
    QCoro::Task<void> load(bool reset = false);
    void search(const QString &text);
    // Whether a tap on a candidate may close the page with it: the session is the one the page was made in.
    [[nodiscard]] bool maySelect() const;

protected:
    void showActionError(const QString &) override { }

private:
    void update(const std::function<void(GroupOwnerSelectionState &)> &change);

    ProviderContainer &m_container;
    const qint64 m_chatGroupId;
    Clock &m_clock;
    const SessionIdentity m_identity;
    QString m_searchText;
    std::optional<QString> m_nextCursor;
    QSet<QString> m_seenCursors;
    std::unique_ptr<ClockTimer> m_searchTimer;
    quint64 m_loadGeneration = 0;
};

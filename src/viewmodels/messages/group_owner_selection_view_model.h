#pragma once

#include "models/chat/chat_group_member.h"
#include "models/common/cursor_page.h"
#include "platform/session/session_identity.h"
#include "viewmodels/common/screen_state_holder.h"

#include <QList>
#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class Clock;
class ClockTimer;
class PagedStore;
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
// transfers. Pages through the group's active members by keyword on a paged store (one per search; a member listed
// again keeps its first row); a cursor seen before ends the list without an error, and a search voids the loads it
// supersedes.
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
    // A store of its own for the search text as it is now; the one before goes with what it loads.
    void replaceStore();
    // Publishes the store's rows and status as the screen's state.
    void sync();
    [[nodiscard]] static QCoro::Task<CursorPage<ChatGroupMember>> candidatesPage(
        QPointer<GroupOwnerSelectionViewModel> self, QString keyword, std::optional<QString> cursor,
        quint64 generation);

    ProviderContainer &m_container;
    const qint64 m_chatGroupId;
    Clock &m_clock;
    const SessionIdentity m_identity;
    QString m_searchText;
    std::unique_ptr<ClockTimer> m_searchTimer;
    std::unique_ptr<PagedStore> m_store;
    bool m_started = false;
    quint64 m_loadGeneration = 0;
};

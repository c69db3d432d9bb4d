#pragma once

#include "models/im/im_event.h"
#include "models/im/im_group_read_members.h"
#include "viewmodels/common/screen_state_holder.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class Clock;
class GroupReadState;
class PagedStore;

// What the read-members dialog draws.
struct GroupReadMembersViewState final {
    bool showRead = true; // which list: read or unread
    bool active = true; // the conversation is still usable
    bool loading = false;
    bool failed = false;
    bool finished = false;
    QList<ImGroupReadMember> members; // arrival order, one per user id
    int pendingChatCalls = 0; // calls past the 15 s limit that have not answered yet
    bool countsFailed = false;
    bool listOutdated = false;
    std::optional<ImGroupReadReceipt> receipt;

    friend bool operator==(const GroupReadMembersViewState &, const GroupReadMembersViewState &) = default;
};

// The read and unread member lists of one group message, page by page from the chat service on a PagedStore (one
// per list shown; a reset reloads the pages shown into its staging area and swaps them in at once), with the
// message's counts from its GroupReadState. Loads are numbered and only the newest may change the list; at most
// one runs at a time with at most one reset queued behind it. A chat call that does not answer within 15 s puts
// the lists in a waiting mode (no loads, retry and refresh off) until it answers, and its late answer is dropped.
class GroupReadMembersController final : public ScreenStateHolder<GroupReadMembersViewState> {
    Q_OBJECT

public:
    static constexpr std::chrono::seconds kChatCallLimit { 15 };

    struct Sources {
        // read true lists who read the message; the first page takes the empty cursor.
        std::function<QCoro::Task<ImGroupReadMemberPage>(bool read, QString cursor)> loadPage;
        // Reloads the message's receipt into the read state; fails when no valid receipt came back.
        std::function<QCoro::Task<void>()> refreshCounts;
        // The session is current, the group still open to the user and the message still shown.
        std::function<bool()> isActive;
    };

    GroupReadMembersController(QString messageId, GroupReadState *readState, Sources sources, Clock &clock);
    ~GroupReadMembersController() override;

    // Loads the first page of the read list.
    void start();
    // Another list than the one shown: starts that list from its first page.
    void showList(bool read);
    // The next page, when the list has one and nothing else runs.
    void loadMore();
    // The retry button.
    void retry();
    // The refresh button: reloads as many pages as are shown, and the counts.
    void refresh();
    // Running loads drop their results; the read state is no longer followed.
    void dispose();

    [[nodiscard]] bool canLoadMore() const;
    // The rows of the list shown, for a view to draw (each row an ImGroupReadMember). Another list replaces it:
    // a view that keeps it compares it after every change of state.
    [[nodiscard]] std::shared_ptr<PagedStore> store() const { return m_store; }

protected:
    // The dialog only loads: a failed load shows as the list's own failed state.
    void showActionError(const QString &) override { }

private:
    // What the loader of the list shown reads: which list, the load it belongs to and the cursors it used.
    struct Paging;

    void replaceStore(bool read);
    void load(bool reset, bool refreshCounts);
    QCoro::Task<void> runLoad(quint64 generation, bool reset, bool refreshCounts);
    QCoro::Task<void> runCountRefresh(quint64 generation);
    template<typename T> QCoro::Task<T> guarded(QCoro::Task<T> call, std::function<void()> late);
    void onReadStateChanged();
    [[nodiscard]] std::optional<ImGroupReadReceipt> receiptFromState() const;
    void publish(GroupReadMembersViewState next);

    QString m_messageId;
    QPointer<GroupReadState> m_readState;
    Sources m_sources;
    Clock &m_clock;
    quint64 m_generation = 0;
    bool m_busy = false;
    bool m_queuedReset = false;
    bool m_queuedCountRefresh = false;
    bool m_lastReset = false;
    bool m_lastCountRefresh = false;
    bool m_disposed = false;
    // Shared with the load that runs on it, which waits for its page even after another list took its place.
    std::shared_ptr<PagedStore> m_store;
    std::shared_ptr<Paging> m_paging;
    // The cursors of the pages in the list shown (the first one is the empty text).
    QSet<QString> m_seenCursors;
};

#pragma once

#include "models/im/im_conversation.h"
#include "models/im/im_conversation_list.h"
#include "providers/async_value.h"
#include "providers/provider_subscription.h"
#include "viewmodels/common/screen_state_holder.h"
#include "viewmodels/messages/conversation_row_resolver.h"
#include "viewmodels/messages/conversation_row_rules.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class ChatsRowActions;
class ProviderContainer;
class QWidget;
class RouteNavigator;

// The unread counts of the two notice rows.
struct ChatsNoticeCounts final {
    qint64 announcementUnread = 0;
    qint64 systemUnread = 0;

    friend bool operator==(const ChatsNoticeCounts &, const ChatsNoticeCounts &) = default;
};

// What the conversation section of the chats list shows.
enum class ChatsSection { loading, error, empty, searchEmpty, rows };

// The chats list's published state.
struct ChatsTabSnapshot final {
    ChatsSection section = ChatsSection::loading;
    QString errorText;
    bool connecting = false;
    std::optional<ChatsNoticeCounts> noticeCounts;
    ConversationRowList rows; // filtered by the search text, in the displayed order
    // How `rows` came from the rows of the state before, when a live update made them.
    std::optional<ConversationRowSteps> rowSteps;
    QString searchText;
    std::optional<QString> openRowKey; // the key value of the row whose delete action is open
};

// The state of the messages page's "聊天" tab: it owns no shared state, watches the displayed conversations, the
// friend list, the group profiles, names, pictures and remarks, the friend remarks, the connection and the
// message-center summary, and publishes the rows to draw. It runs the tab's own actions (the search text, the one
// open delete action, the refresh sequence) and hands the rows' actions to ChatsRowActions with a copy of the row.
// Every action that waits checks afterwards that the tab (and the row) is still shown before it navigates or
// toasts. A live update that the conversation list can name touches only its conversations' rows: they are found
// by key and placed by order, never by a pass over the list.
class ChatsTabState final : public ScreenStateHolder<ChatsTabSnapshot> {
    Q_OBJECT

public:
    using NavigatorLookup = std::function<RouteNavigator *()>;

    explicit ChatsTabState(ProviderContainer &container, QObject *parent = nullptr);
    ~ChatsTabState() override;

    // The view whose visibility counts as "the tab is shown".
    void setView(QWidget *view);
    // How the tab shows a toast; `loading` marks the one shown while a peer's friend record is brought up to date.
    // No toast shows until it is set.
    using Toast = std::function<void(const QString &message, bool loading)>;
    void setToast(Toast toast);
    void setNavigatorLookup(NavigatorLookup lookup);

    [[nodiscard]] const ChatsTabSnapshot &snapshot() const { return state(); }
    [[nodiscard]] const ConversationRowContent *row(const QString &keyValue) const;

    void setSearchText(const QString &text);
    void openRow(const QString &keyValue);
    void closeRow(const QString &keyValue);

    // The pull-to-refresh sequence: closes an open row, connects, reloads friends and group profiles, synchronises
    // group memberships, then refreshes the conversations, the friend remarks, the summary, the friends and the
    // group profiles together. Never fails.
    QCoro::Task<void> refresh();
    [[nodiscard]] bool isRefreshing() const { return m_refreshing; }
    // The error view's retry: only the conversation list.
    QCoro::Task<void> retry();

    // Row actions, run by ChatsRowActions on the row shown under the key.
    QCoro::Task<void> openConversation(QString keyValue);
    QCoro::Task<void> openUserProfile(QString keyValue);
    QCoro::Task<bool> removeConversation(QString keyValue);
    QCoro::Task<void> openAnnouncements();
    QCoro::Task<void> openSystemMessages();

    // The refresh's friend-remark step failed: toasted while the tab is shown.
    void remarkRefreshFailed() const;

Q_SIGNALS:
    void refreshingChanged(bool refreshing);

protected:
    // A failed action is toasted while the tab is shown.
    void showActionError(const QString &message) override;

private:
    void scheduleRebuild();
    void sourcesChanged();
    void rebuild();
    [[nodiscard]] ConversationRowSources readSources() const;
    // The rows shown (the search's) after a live update of the rows `shown` were filtered from; none when they are
    // to be filtered again.
    [[nodiscard]] static std::optional<ConversationRowSteps> shownSteps(
        const ConversationRowUpdate &update, const QString &query, const ConversationRowList &shown);
    // Follows the live updates of `changes` one after the other into the rows of `next`, with the steps by which the
    // rows shown came there when they can tell; false when the rows are to be resolved whole.
    [[nodiscard]] bool followChanges(
        const QList<ConversationListChange> &changes, const QString &query, ChatsTabSnapshot &next);
    void syncProfileLookups(const ConversationRowList &rows);
    void followProfileLookups(const QList<ConversationRowEdit> &edits);
    void watchProfileLookup(const QString &id);
    void forgetProfileLookup(const QString &id);
    [[nodiscard]] bool isShown() const;
    [[nodiscard]] bool rowShown(const QString &keyValue) const;
    void toast(const QString &message) const;

    ProviderContainer &m_container;
    QPointer<QWidget> m_view;
    ChatsRowActions *m_actions = nullptr;
    // What changed in the displayed list `displayed` since the list seen last, one change after the other, when the
    // displayed list can tell; none otherwise.
    [[nodiscard]] std::optional<QList<ConversationListChange>> listChanges(
        const AsyncValue<ImConversationList> &displayed) const;

    ConversationRowList m_allRows;
    // The displayed list at the last rebuild (shared, not copied).
    std::optional<ImConversationList> m_seenList;
    QString m_searchText; // published with the rows it filtered
    ConversationRowResolver m_resolver;
    bool m_sourcesDirty = true;
    bool m_knownList = false;
    bool m_refreshing = false;
    bool m_rebuilding = false;
    // The group rows that watch the profile lookup of their trimmed target id, by id.
    QHash<QString, int> m_lookupWants;
    QHash<QString, std::shared_ptr<ProviderSubscription>> m_lookups;
    QHash<QString, ChatGroupSummary> m_lookupResults;
};

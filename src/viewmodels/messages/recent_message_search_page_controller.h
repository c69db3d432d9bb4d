#pragma once

#include "models/im/im_conversation_key.h"
#include "models/im/im_message.h"
#include "platform/session/session_identity.h"
#include "viewmodels/common/screen_state_holder.h"

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <exception>
#include <memory>
#include <optional>

class PagedStore;
class ProviderContainer;
struct PagedPage;

enum class RecentMessageSearchFilter { all, image, file };

// What the conversation search holds.
struct RecentMessageSearchState final {
    // Newest first, one per message id.
    QList<ImMessage> messages;
    RecentMessageSearchFilter filter = RecentMessageSearchFilter::all;
    // The last load's failure (its text is never shown), cleared when a load starts.
    std::exception_ptr error;
    bool loading = false;
    bool hasMore = true;
    // The id the next older page starts before; none for the newest page.
    std::optional<QString> nextBeforeMessageId;

    [[nodiscard]] bool failed() const { return error != nullptr; }
};

// The history of one conversation read on demand (a paged store of its pages, the later copy of a message
// winning) and searched on the device. A load reads one page for the unfiltered view and up to three pages until
// one holds a match otherwise; a page that does not move the history on fails. The search belongs to the session it
// opened in: once that session ends it drops what it loaded and loads nothing more. One load runs at a time.
class RecentMessageSearchPageController final : public ScreenStateHolder<RecentMessageSearchState> {
    Q_OBJECT

public:
    static constexpr int kPagesPerLoad = 3;
    static inline const QString kGuardNotSyncedText = QStringLiteral("私聊权限尚未同步，请稍后重试");
    static inline const QString kEndedText = QStringLiteral("该私聊已结束");
    static inline const QString kStuckPagingText = QStringLiteral("历史消息分页未推进");

    // The container must outlive the controller.
    RecentMessageSearchPageController(ProviderContainer &container, ImConversationKey key, QObject *parent = nullptr);
    ~RecentMessageSearchPageController() override;

    [[nodiscard]] const ImConversationKey &conversationKey() const { return m_key; }
    [[nodiscard]] const SessionIdentity &identity() const { return m_identity; }
    [[nodiscard]] const std::optional<QString> &currentUserId() const { return m_currentUserId; }
    // The session is the one the search opened in and no sign-out runs.
    [[nodiscard]] bool isCurrent() const;
    // For a one-to-one conversation: the guard synchronised, the message's time permitted, its partner's chat
    // not ended. Group messages always pass.
    [[nodiscard]] bool guardAllows(const ImMessage &message) const;

    // The messages that match, in order; the keyword is trimmed and lower-cased first.
    [[nodiscard]] QList<ImMessage> results(const QString &keyword) const;

    QCoro::Task<void> load();
    // Selects the filter; a filter other than all that leaves no results loads more at once.
    void selectFilter(RecentMessageSearchFilter filter, const QString &keyword);

protected:
    // A failed load keeps its failure in the state; its text is never shown.
    void showActionError(const QString &message) override;

private:
    QCoro::Task<void> loadBody(ScreenAction &action);
    QCoro::Task<void> loadPages(ScreenAction &action);
    // Opens the next page (the first, or the one whose load failed, again): its failure passes on.
    QCoro::Task<void> nextPage();
    [[nodiscard]] QCoro::Task<PagedPage> fetchPage(std::optional<QString> before);
    // The messages and paging of the pages read.
    void showPages();
    template<class F> void update(F change);
    [[nodiscard]] bool matchesFilter(const ImMessage &message) const;
    void dropWhenNotCurrent();

    ProviderContainer &m_container;
    const ImConversationKey m_key;
    const SessionIdentity m_identity;
    std::optional<QString> m_currentUserId;
    // Dropped once the search's session ended.
    std::unique_ptr<PagedStore> m_pages;
    // The page read last holds a message the filter shows.
    bool m_pageMatched = false;
};

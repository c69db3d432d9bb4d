#pragma once

#include "async/cancel_token.h"
#include "providers/async_state_holder.h"
#include "stores/paging/paged_page.h"
#include "viewmodels/messages/group_notice_state.h"

#include <QSet>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class GroupNoticeRepository;
class PagedStore;

// The notices of the groups the user manages in three sections (pending applications, processed ones, removals):
// loads their first pages together, pages each by cursor, and decides applications with an immediate local move
// from pending to processed. Every result passes three guards before it is published: the session key taken when
// the work started, the section's request generation (the newest request of a section wins) and, for a next page,
// the section's epoch (a section replaced or changed locally meanwhile drops it). Each section's rows live in a
// paged store (merged without repeating an id, in the order shown); a page joins it only once it passed the guards,
// and the published state carries the rows as they are then. Destroying it cancels every request it runs.
class GroupNoticeController final : public AsyncStateHolder<GroupNoticeState> {
    Q_OBJECT

public:
    static inline const QString kDisposedReason = QStringLiteral("group notice controller disposed");
    static inline const QString kLoadFailedText = QStringLiteral("加载失败，请稍后重试");
    static inline const QString kMismatchedAnswerText = QStringLiteral("入群审核结果与请求不一致");
    static inline const QString kIncompleteAnswerText = QStringLiteral("入群审核结果状态不完整");

    struct Dependencies {
        std::shared_ptr<GroupNoticeRepository> repository;
        std::function<GroupNoticeSessionKey()> sessionKey;
        // After an approval: the group's views reload with the new member.
        std::function<void(qint64 groupId)> markGroupChanged;
        // The message center's counts, refreshed silently (it never fails).
        std::function<QCoro::Task<void>()> refreshSummary;
        // A full load by a new controller.
        std::function<void()> invalidate;
    };

    // Starts loading for the current session key at once.
    explicit GroupNoticeController(Dependencies dependencies, QObject *parent = nullptr);
    ~GroupNoticeController() override;

    // Pull-to-refresh: all three sections again, each keeping what it shows until its answer.
    [[nodiscard]] QCoro::Task<void> refreshAll();
    [[nodiscard]] QCoro::Task<void> loadMore(GroupNoticeSection section);
    // The section's first page again; a retry while one runs joins it.
    [[nodiscard]] QCoro::Task<void> retrySection(GroupNoticeSection section);
    // "approve" or "reject" (else an invalid-argument ClientError "decision"). True when the decision was made and
    // moved into the state; false when refused, cancelled or answered for another session. Fails with the request's
    // ApiException, or with a JsonFormatError when the answer does not match the request.
    [[nodiscard]] QCoro::Task<bool> decideApplication(ManagedGroupApplicationNotice notice, QString decision);

    // The rows of one section, in the order shown.
    [[nodiscard]] const PagedStore &rows(GroupNoticeSection section) const;

private:
    [[nodiscard]] QCoro::Task<GroupNoticeState> loadAll(GroupNoticeSessionKey key);
    template<typename T> QCoro::Task<void> refreshSection(GroupNoticeSection section, bool showFailure, bool supersede);
    template<typename T> QCoro::Task<void> loadMoreOf(GroupNoticeSection section);
    QCoro::Task<void> reconcileAfterDecision(GroupNoticeSessionKey key);
    QCoro::Task<void> refreshAny(GroupNoticeSection section, bool showFailure, bool supersede);

    [[nodiscard]] CancelTokenPtr requestToken();
    void releaseToken(const CancelTokenPtr &token);
    qint64 beginSectionRequest(GroupNoticeSection section);
    [[nodiscard]] bool isLatestSectionRequest(GroupNoticeSection section, qint64 generation) const;
    [[nodiscard]] bool sameSession(const GroupNoticeSessionKey &key) const;
    [[nodiscard]] const GroupNoticeState *current() const;
    void publish(GroupNoticeState next);
    void dropProcessingKey(const GroupNoticeSessionKey &key, const QString &processingKey);
    // Hands a page that passed the guards to the section's rows: as its first page (the rows start over) or as
    // the next one. The store asks for it at once.
    void handFirstPage(GroupNoticeSection section, PagedPage page);
    void handNextPage(GroupNoticeSection section, PagedPage page);
    [[nodiscard]] QCoro::Task<PagedPage> takeHandedPage(GroupNoticeSection section);
    // A loaded first page into the section's rows, its items then as the rows hold them.
    template<typename T> void takeFirstPage(GroupNoticeSectionState<T> &section, GroupNoticeSection which);
    // The section's items as its rows hold them now.
    template<typename T> void syncItems(GroupNoticeSectionState<T> &section, GroupNoticeSection which) const;

    Dependencies m_deps;
    std::vector<CancelTokenPtr> m_tokens;
    QSet<int> m_refreshingSections;
    qint64 m_generations[3] = { 0, 0, 0 };
    PagedStore *m_rows[3] = { nullptr, nullptr, nullptr };
    std::optional<PagedPage> m_handed[3];
};

#pragma once

#include "api/mine/managed_comment.h"
#include "viewmodels/common/screen_state_holder.h"
#include "viewmodels/creator/creator_comments_state.h"

#include <QHash>
#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <exception>
#include <memory>
#include <optional>

class CreatorCommentRepository;
class PagedStore;
class ProviderContainer;
struct SessionIdentity;

// One managed list (the posts or the comments of the communities a creator manages; creatorId given when the
// signed-in user manages them for that creator), filtered by community and by "processed", and one removal at a
// time. A removal keeps its idempotency key per intent (item, reason and note) until it succeeds, so a retry
// after a failure or a time-out sends the same key. Rows sit in a paged store; a filter change starts a new one,
// so the list empties at once. A new account starts over with no keys; a removal the account left behind ends
// unconfirmed.
class CreatorCommentsViewModel final : public ScreenStateHolder<CreatorCommentsState> {
    Q_OBJECT

public:
    enum class Kind { Post, Comment };

    static constexpr const char16_t *kLoadFailed = u"加载失败，请重试";
    static constexpr const char16_t *kBusy = u"正在处理，请稍候";
    static constexpr const char16_t *kUnconfirmed = u"处理结果未确认，请刷新查看后重试";

    // The container must outlive the holder. The first page loads at once.
    CreatorCommentsViewModel(ProviderContainer &container, Kind kind, std::optional<qint64> creatorId);
    ~CreatorCommentsViewModel() override;

    [[nodiscard]] Kind kind() const { return m_kind; }
    [[nodiscard]] std::optional<qint64> creatorId() const { return m_creatorId; }
    [[nodiscard]] const std::shared_ptr<PagedStore> &store() const { return m_store; }
    [[nodiscard]] QList<ManagedComment> items() const;
    [[nodiscard]] bool loading() const;
    [[nodiscard]] bool hasMore() const;

    // Never fails: a failure becomes the state's error. A next page is refused while a load runs or at the end;
    // a 403 or 404 (access lost) empties the list and ends it.
    [[nodiscard]] QCoro::Task<void> load(CreatorCommentsLoad request = {});
    // None on success, else the text to show; never fails. The list loads again after every attempt.
    [[nodiscard]] QCoro::Task<std::optional<QString>> remove(
        ManagedComment item, QString reasonCode, std::optional<QString> note);

    // The intent a removal's key belongs to: the compact JSON array of the id, the reason and the note (null
    // when there is none), so a note that reads "null" is an intent of its own.
    [[nodiscard]] static QString removalIntent(qint64 id, const QString &reasonCode, const std::optional<QString> &note);

protected:
    // A removal hands its failure to its caller instead: nothing is shown here.
    void showActionError(const QString &) override {}

private:
    void setRemoving(bool removing);
    void startOver(std::exception_ptr replayedFailure = nullptr);
    [[nodiscard]] QCoro::Task<void> settleOutcome(bool more);
    void onSessionChanged();

    ProviderContainer &m_container;
    const Kind m_kind;
    const std::optional<qint64> m_creatorId;
    std::shared_ptr<CreatorCommentRepository> m_repository;
    std::shared_ptr<PagedStore> m_store;
    QHash<QString, QString> m_intentKeys;
};

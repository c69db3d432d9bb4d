#pragma once

#include "api/bookmark/bookmark_group_command.h"
#include "api/bookmark/bookmark_groups_snapshot.h"
#include "providers/state_holder.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class BookmarkGroupRepository;
struct BookmarkGroupOperation;

// What every bookmark screen draws: the last accepted snapshot, the one unsettled command and the texts about
// the last outcomes.
struct BookmarkGroupControllerState final {
    std::optional<BookmarkGroupsSnapshot> snapshot;
    bool loading = false;
    std::optional<QString> loadError;
    // The one command whose outcome is not settled.
    std::optional<BookmarkGroupCommand> pendingCommand;
    // A send, a retry or an operation check is running.
    bool submitting = false;
    // The service never saw the pending command, so it may be sent again unchanged.
    bool canRetryOriginal = false;
    std::optional<QString> operationMessage;
    std::optional<QString> savedMessage;
    std::optional<QString> unfavoritePostId;
    bool unfavoriting = false;
    std::optional<QString> unfavoriteMessage;
    bool canRetryUnfavorite = false;

    // Ready for a group command (the controller adds that it is not disposed).
    [[nodiscard]] bool idle() const
    {
        return snapshot.has_value() && !loading && !loadError && !submitting && !pendingCommand && !unfavoritePostId
            && !unfavoriting;
    }

    friend bool operator==(const BookmarkGroupControllerState &, const BookmarkGroupControllerState &) = default;
};

// The one state holder of the signed-in account's bookmark groups. Every change is a command with its own
// operation id and the revision it was made against; at most one command is unsettled at a time, because a
// second change sent against an unknown state could undo or duplicate the first. An uncertain outcome is settled
// by reading the operation back, and a command is re-sent (unchanged) only after the service said it never saw it.
// After every settled change the snapshot is read again: the service is the only source of truth.
//
// Operations answer false when refused, failed or not yet confirmed, true once the service confirmed the change.
// After dispose() nothing changes and nobody is notified.
class BookmarkGroupController final : public StateHolder<BookmarkGroupControllerState> {
    Q_OBJECT

public:
    explicit BookmarkGroupController(std::shared_ptr<BookmarkGroupRepository> repository);
    ~BookmarkGroupController() override;

    [[nodiscard]] QCoro::Task<void> reload();

    [[nodiscard]] bool isIdle() const { return !m_disposed && state().idle(); }
    [[nodiscard]] bool canCreate() const;
    [[nodiscard]] bool isDisposed() const { return m_disposed; }

    [[nodiscard]] QCoro::Task<bool> create(QString name);
    [[nodiscard]] QCoro::Task<bool> rename(QString groupId, QString name);
    [[nodiscard]] QCoro::Task<bool> deleteGroup(QString groupId);
    // targetGroupId none takes the bookmark out of every group.
    [[nodiscard]] QCoro::Task<bool> move(
        std::optional<QString> fromGroupId, QString postId, std::optional<QString> targetGroupId);
    [[nodiscard]] QCoro::Task<bool> reorder(QStringList orderedIds);
    [[nodiscard]] QCoro::Task<bool> selectEditable(QSet<QString> ids);
    [[nodiscard]] QCoro::Task<bool> checkOperation();
    [[nodiscard]] QCoro::Task<bool> retryOriginal();

    [[nodiscard]] QCoro::Task<bool> unfavorite(QString postId);
    [[nodiscard]] QCoro::Task<bool> retryUnfavorite();
    [[nodiscard]] QCoro::Task<bool> checkUnfavorite();

    void dispose();

private:
    template<class F> void update(F &&change);
    [[nodiscard]] QCoro::Task<bool> submit(BookmarkGroupCommand command);
    [[nodiscard]] QCoro::Task<bool> executePending();
    [[nodiscard]] QCoro::Task<bool> accept(BookmarkGroupOperation operation, BookmarkGroupCommand command);
    [[nodiscard]] QCoro::Task<bool> sendUnfavorite(QString postId);

    std::shared_ptr<BookmarkGroupRepository> m_repository;
    qint64 m_loadGeneration = 0;
    bool m_disposed = false;
};

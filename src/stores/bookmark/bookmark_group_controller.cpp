/*
 * Holds the bookmark groups and sends edits to the repository, one at a time. Each edit method
 * checks its input against the snapshot and passes a command to submit(), which stamps it and
 * stores it as pendingCommand; executePending() sends it and accept() judges the reply. While the
 * outcome is open the command stays stored, so checkOperation() can ask about it and
 * retryOriginal() can send it again. Removing a bookmark follows a similar path around
 * unfavoritePostId. After every await the coroutines check that the controller still exists before
 * they touch its state.
 */
#include "stores/bookmark/bookmark_group_controller.h"

#include "api/bookmark/bookmark_group_name.h"
#include "api/bookmark/bookmark_group_operation.h"
#include "api/bookmark/bookmark_group_repository.h"
#include "api/bookmark/bookmark_relation.h"
#include "api/client/api_exception.h"
#include "platform/http/request_ids.h"
#include "stores/bookmark/bookmark_group_rules.h"

#include <QPointer>

#include <exception>

namespace {

// selectEditable() accepts up to three ids and refuses four.
constexpr int kBookmarkEditableSelectionLimit = 3;

// A refusal the service decided (business or sign-in); anything else leaves the outcome open.
bool isBookmarkRefusal(const std::exception_ptr &error)
{
    try {
        // Rethrowing is how the exception's type is found. The pointer must not be null, so
        // callers ask only after a call has thrown.
        std::rethrow_exception(error);
    } catch (const ApiException &exception) {
        return exception.type() == ApiExceptionType::business || exception.type() == ApiExceptionType::unauthorized;
    } catch (...) {
        return false;
    }
}

QString bookmarkFailureMessage(const std::exception_ptr &error, const QString &fallback)
{
    try {
        std::rethrow_exception(error);
    } catch (const ApiException &exception) {
        return exception.message();
    } catch (...) {
        // An error that is not an ApiException has no text meant for the user, so the caller's
        // wording is used.
        return fallback;
    }
}

} // namespace

BookmarkGroupController::BookmarkGroupController(std::shared_ptr<BookmarkGroupRepository> repository)
    : m_repository(std::move(repository))
{
}

BookmarkGroupController::~BookmarkGroupController()
{
    m_disposed = true;
}

// Changes a copy of the state and publishes it once, so listeners see all fields of one change
// together. After disposal the change is dropped.
template<class F> void BookmarkGroupController::update(F &&change)
{
    if (m_disposed)
        return;
    BookmarkGroupControllerState next = state();
    change(next);
    setState(std::move(next));
}

void BookmarkGroupController::dispose()
{
    m_disposed = true;
    // Makes a reload that is still waiting see a different generation and discard its reply.
    ++m_loadGeneration;
}

bool BookmarkGroupController::canCreate() const
{
    // isIdle() has to come first: the dereferences behind it rely on a snapshot being there. With
    // a groupLimit of 10, nine groups allow another and ten do not.
    return isIdle() && state().snapshot->groups.size() < state().snapshot->groupLimit;
}

QCoro::Task<void> BookmarkGroupController::reload()
{
    if (m_disposed)
        co_return;
    // Only the latest reload may write its reply. If calls 4 and 5 overlap, the reply to 4 finds
    // the counter at 5 and is dropped, and call 5 ends the loading state.
    const qint64 generation = ++m_loadGeneration;
    update([](BookmarkGroupControllerState &s) {
        s.loading = true;
        s.loadError.reset();
    });
    QPointer<BookmarkGroupController> self(this);
    // A local owner keeps the repository alive during the await, even if the controller is
    // destroyed.
    const std::shared_ptr<BookmarkGroupRepository> repository = m_repository;
    std::optional<BookmarkGroupsSnapshot> snapshot;
    std::exception_ptr failure;
    try {
        auto reading = repository->listGroups();
        snapshot = co_await std::move(reading);
    } catch (...) {
        failure = std::current_exception();
    }
    // self is tested first: once the controller is gone, its members must not be read.
    if (!self || m_disposed || generation != m_loadGeneration)
        co_return;
    // A failed read sets only the error text and leaves the previous snapshot in place.
    update([&](BookmarkGroupControllerState &s) {
        if (snapshot)
            s.snapshot = std::move(snapshot);
        else
            s.loadError = bookmarkFailureMessage(failure, QStringLiteral("分组暂时无法读取，原收藏仍可查看"));
        s.loading = false;
    });
}

QCoro::Task<bool> BookmarkGroupController::submit(BookmarkGroupCommand command)
{
    // Checked again here although the edit methods check it too, since the revision is read from
    // the snapshot below.
    if (!isIdle())
        co_return false;
    // The fresh id is what checkOperation() later asks about, and accept() compares replies with
    // it. The revision is the lowest one a successful result may carry.
    command.operationId = RequestIds::next();
    command.expectedRevision = state().snapshot->revision;
    update([&command](BookmarkGroupControllerState &s) {
        s.unfavoriteMessage.reset();
        // Stored before anything is sent: executePending() takes the command from the state, and
        // it has to remain there if the reply is lost.
        s.pendingCommand = command;
    });
    auto sending = executePending();
    co_return co_await std::move(sending);
}

QCoro::Task<bool> BookmarkGroupController::create(QString name)
{
    if (!canCreate() || bookmarkGroupNameError(name, state().snapshot->groups))
        co_return false;
    BookmarkGroupCommand command;
    command.kind = QString::fromLatin1(BookmarkGroupCommand::kCreateGroup);
    // value() relies on the name check above having accepted the name.
    command.name = BookmarkGroupName::parse(name).value();
    auto submitting = submit(std::move(command));
    co_return co_await std::move(submitting);
}

QCoro::Task<bool> BookmarkGroupController::rename(QString groupId, QString name)
{
    if (!isIdle())
        co_return false;
    // The snapshot reference and the group pointer are used only before submit() replaces the
    // state.
    const BookmarkGroupsSnapshot &snapshot = *state().snapshot;
    const BookmarkGroup *group = snapshot.group(groupId);
    // A name that differs only by surrounding blanks is no change: " Work " for a group called
    // "Work" is refused without a request.
    if (!group || !group->editable || bookmarkGroupNameTrimmed(name) == group->name
        || bookmarkGroupNameError(name, snapshot.groups, groupId))
        co_return false;
    BookmarkGroupCommand command;
    command.kind = QString::fromLatin1(BookmarkGroupCommand::kRenameGroup);
    command.groupId = groupId;
    command.name = BookmarkGroupName::parse(name).value();
    auto submitting = submit(std::move(command));
    co_return co_await std::move(submitting);
}

QCoro::Task<bool> BookmarkGroupController::deleteGroup(QString groupId)
{
    // Unlike rename(), this does not ask whether the group is editable; it only has to exist.
    if (!isIdle() || !state().snapshot->group(groupId))
        co_return false;
    BookmarkGroupCommand command;
    command.kind = QString::fromLatin1(BookmarkGroupCommand::kDeleteGroup);
    command.groupId = groupId;
    auto submitting = submit(std::move(command));
    co_return co_await std::move(submitting);
}

QCoro::Task<bool> BookmarkGroupController::move(
    std::optional<QString> fromGroupId, QString postId, std::optional<QString> targetGroupId)
{
    // fromGroupId serves only to detect a move that changes nothing, two empty values included; it
    // is not part of the command.
    if (!isIdle() || postId.isEmpty() || targetGroupId == fromGroupId)
        co_return false;
    // An empty target skips this check and is sent as it is.
    if (targetGroupId) {
        const BookmarkGroup *target = state().snapshot->group(*targetGroupId);
        if (!target || !target->editable)
            co_return false;
    }
    BookmarkGroupCommand command;
    command.kind = QString::fromLatin1(BookmarkGroupCommand::kMoveBookmark);
    command.postId = postId;
    command.targetGroupId = targetGroupId;
    auto submitting = submit(std::move(command));
    co_return co_await std::move(submitting);
}

QCoro::Task<bool> BookmarkGroupController::reorder(QStringList orderedIds)
{
    if (!isIdle() || !state().snapshot->canReorder)
        co_return false;
    const QStringList current = state().snapshot->groupIds();
    const QSet<QString> distinct(orderedIds.begin(), orderedIds.end());
    const QSet<QString> all(current.begin(), current.end());
    // The new order must be a true permutation. With g1, g2, g3 as the current order, a list of
    // two ids, g1 g1 g2, g1 g2 g9 and the unchanged order are all refused, while g3 g1 g2 is sent.
    if (orderedIds.size() != current.size() || distinct.size() != orderedIds.size() || distinct != all
        || orderedIds == current)
        co_return false;
    BookmarkGroupCommand command;
    command.kind = QString::fromLatin1(BookmarkGroupCommand::kReorderGroups);
    command.orderedIds = orderedIds;
    auto submitting = submit(std::move(command));
    co_return co_await std::move(submitting);
}

QCoro::Task<bool> BookmarkGroupController::selectEditable(QSet<QString> ids)
{
    // An empty selection is allowed, unless the current one is empty too.
    if (!isIdle() || !state().snapshot->needsEditableSelection || ids.size() > kBookmarkEditableSelectionLimit
        || ids == state().snapshot->editableGroupIds)
        co_return false;
    // One unknown id refuses the whole selection.
    for (const QString &id : ids) {
        if (!state().snapshot->group(id))
            co_return false;
    }
    BookmarkGroupCommand command;
    command.kind = QString::fromLatin1(BookmarkGroupCommand::kSetEditableGroups);
    command.editableGroupIds = ids;
    auto submitting = submit(std::move(command));
    co_return co_await std::move(submitting);
}

// Sends the stored command unchanged, so a retry carries the same operation id and expected
// revision as the first attempt. Returns true only when accept() confirms success.
QCoro::Task<bool> BookmarkGroupController::executePending()
{
    if (m_disposed || state().submitting || !state().pendingCommand)
        co_return false;
    // A copy, because accept() may clear pendingCommand while the command is still needed.
    const BookmarkGroupCommand command = *state().pendingCommand;
    update([](BookmarkGroupControllerState &s) {
        // Stays set until the reply has been judged and any reload has ended, so a second send or
        // check is refused meanwhile.
        s.submitting = true;
        s.operationMessage.reset();
        s.savedMessage.reset();
        s.canRetryOriginal = false;
    });
    QPointer<BookmarkGroupController> self(this);
    const std::shared_ptr<BookmarkGroupRepository> repository = m_repository;
    std::optional<BookmarkGroupOperation> operation;
    std::exception_ptr failure;
    try {
        auto sending = repository->execute(command);
        operation = co_await std::move(sending);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || m_disposed)
        co_return false;
    if (operation) {
        auto accepting = accept(std::move(*operation), command);
        const bool confirmed = co_await std::move(accepting);
        if (!self || m_disposed)
            co_return confirmed;
        update([](BookmarkGroupControllerState &s) { s.submitting = false; });
        co_return confirmed;
    }
    // A refusal settles the outcome: the command is dropped and the groups are read again. The
    // empty fallback text is never used, because a refusal is always an ApiException.
    if (isBookmarkRefusal(failure)) {
        update([&failure](BookmarkGroupControllerState &s) {
            s.pendingCommand.reset();
            s.operationMessage = bookmarkFailureMessage(failure, QString());
        });
        auto reloading = reload();
        co_await std::move(reloading);
        if (!self || m_disposed)
            co_return false;
    } else {
        // The service may have carried out the edit, so pendingCommand stays. canRetryOriginal
        // stays false until a check reports that the operation was not found.
        update([](BookmarkGroupControllerState &s) {
            s.operationMessage = QStringLiteral("结果待确认，请核对原操作，暂勿重复提交");
        });
    }
    update([](BookmarkGroupControllerState &s) { s.submitting = false; });
    co_return false;
}

// Judges a reply from execute() or readOperation(). Callers own the submitting flag, which is not
// touched here.
QCoro::Task<bool> BookmarkGroupController::accept(BookmarkGroupOperation operation, BookmarkGroupCommand command)
{
    if (m_disposed)
        co_return false;
    // A notFound reply is exempt from the kind comparison, but its id must still match. A mismatch
    // keeps the command pending for another check.
    if (operation.operationId != command.operationId
        || (operation.state != BookmarkOperationState::notFound && operation.kind != command.kind)) {
        update([](BookmarkGroupControllerState &s) { s.operationMessage = QStringLiteral("操作结果不匹配，请继续核对"); });
        co_return false;
    }
    // A success must bring a result at least as new as the snapshot the edit was based on: with
    // expectedRevision 7, revision 6 is refused and 7 passes.
    if (operation.state == BookmarkOperationState::succeeded
        && (!operation.result || operation.result->revision < command.expectedRevision)) {
        update([](BookmarkGroupControllerState &s) {
            s.operationMessage = QStringLiteral("操作结果缺少有效版本，请继续核对");
        });
        co_return false;
    }
    QPointer<BookmarkGroupController> self(this);
    switch (operation.state) {
    case BookmarkOperationState::succeeded: {
        update([&operation](BookmarkGroupControllerState &s) {
            s.pendingCommand.reset();
            s.canRetryOriginal = false;
            // A reload may have finished during the edit. If the state already holds revision 9, a
            // result with revision 8 does not replace it.
            if (!s.snapshot || operation.result->revision >= s.snapshot->revision)
                s.snapshot = *operation.result;
            s.savedMessage = QStringLiteral("已保存");
        });
        auto reloading = reload();
        co_await std::move(reloading);
        // reload() keeps its own errors in loadError, so a failed read does not turn the saved
        // edit into a failure.
        co_return self && !m_disposed;
    }
    case BookmarkOperationState::notFound:
        update([](BookmarkGroupControllerState &s) {
            // The only place that allows retryOriginal(): the service does not know the operation,
            // so the kept command may be sent again.
            s.canRetryOriginal = true;
            s.operationMessage = QStringLiteral("未找到原操作，可按原内容重试");
        });
        co_return false;
    case BookmarkOperationState::rejected: {
        // The rejection is final, so the command goes; the reload then fetches the groups as they
        // stand.
        update([&operation](BookmarkGroupControllerState &s) {
            s.pendingCommand.reset();
            s.canRetryOriginal = false;
            s.operationMessage = bookmarkOperationError(operation.errorSymbol);
        });
        auto reloading = reload();
        co_await std::move(reloading);
        co_return false;
    }
    // Nothing is settled yet: the command stays pending and can only be checked again, not resent.
    case BookmarkOperationState::processing:
    case BookmarkOperationState::unknown:
        update([](BookmarkGroupControllerState &s) {
            s.canRetryOriginal = false;
            s.operationMessage = QStringLiteral("结果仍待确认，请稍后核对");
        });
        co_return false;
    }
    co_return false;
}

// Asks for the outcome by operation id without sending the edit again, then lets accept() judge
// the answer just as after a send.
QCoro::Task<bool> BookmarkGroupController::checkOperation()
{
    if (m_disposed || state().submitting || !state().pendingCommand)
        co_return false;
    const BookmarkGroupCommand command = *state().pendingCommand;
    update([](BookmarkGroupControllerState &s) {
        s.submitting = true;
        s.canRetryOriginal = false;
        s.operationMessage.reset();
    });
    QPointer<BookmarkGroupController> self(this);
    const std::shared_ptr<BookmarkGroupRepository> repository = m_repository;
    std::optional<BookmarkGroupOperation> operation;
    try {
        auto reading = repository->readOperation(command.operationId);
        operation = co_await std::move(reading);
    } catch (...) {
    }
    if (!self || m_disposed)
        co_return false;
    // A failed check says nothing about the edit, so the command stays pending for the next check.
    if (!operation) {
        update([](BookmarkGroupControllerState &s) {
            s.operationMessage = QStringLiteral("暂时无法核对，请稍后再次核对");
            s.submitting = false;
        });
        co_return false;
    }
    auto accepting = accept(std::move(*operation), command);
    const bool confirmed = co_await std::move(accepting);
    if (!self || m_disposed)
        co_return confirmed;
    update([](BookmarkGroupControllerState &s) { s.submitting = false; });
    co_return confirmed;
}

QCoro::Task<bool> BookmarkGroupController::retryOriginal()
{
    // Set only after a notFound reply; executePending() clears it again, so each resend needs a
    // new check.
    if (!state().canRetryOriginal)
        co_return false;
    auto sending = executePending();
    co_return co_await std::move(sending);
}

QCoro::Task<bool> BookmarkGroupController::unfavorite(QString postId)
{
    // unfavoritePostId outlives a request whose outcome is unclear, so no other removal can start
    // until that one is settled.
    if (m_disposed || state().unfavoritePostId || state().unfavoriting || state().pendingCommand)
        co_return false;
    update([&postId](BookmarkGroupControllerState &s) { s.unfavoritePostId = postId; });
    auto sending = sendUnfavorite(std::move(postId));
    co_return co_await std::move(sending);
}

QCoro::Task<bool> BookmarkGroupController::retryUnfavorite()
{
    if (m_disposed || !state().canRetryUnfavorite || !state().unfavoritePostId || state().unfavoriting)
        co_return false;
    // The id is passed by value, as sendUnfavorite() resets the field it comes from.
    auto sending = sendUnfavorite(*state().unfavoritePostId);
    co_return co_await std::move(sending);
}

// Three results are told apart: true means removed, false leaves the outcome open, and an empty
// value means the call threw.
QCoro::Task<bool> BookmarkGroupController::sendUnfavorite(QString postId)
{
    if (m_disposed)
        co_return false;
    update([](BookmarkGroupControllerState &s) {
        s.canRetryUnfavorite = false;
        s.unfavoriting = true;
        s.unfavoriteMessage.reset();
    });
    QPointer<BookmarkGroupController> self(this);
    const std::shared_ptr<BookmarkGroupRepository> repository = m_repository;
    std::optional<bool> removed;
    std::exception_ptr failure;
    try {
        auto sending = repository->unfavorite(postId);
        removed = co_await std::move(sending);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || m_disposed)
        co_return false;
    if (removed && *removed) {
        // The id goes before the reload, but unfavoriting stays set until the reload is over.
        update([](BookmarkGroupControllerState &s) { s.unfavoritePostId.reset(); });
        auto reloading = reload();
        co_await std::move(reloading);
        // Still true when the controller is gone by now, because the service has already confirmed
        // the removal.
        if (!self || m_disposed)
            co_return true;
        update([](BookmarkGroupControllerState &s) { s.unfavoriting = false; });
        co_return true;
    }
    update([&](BookmarkGroupControllerState &s) {
        // The post id is kept here and in the last branch, so checkUnfavorite() can find out what
        // happened; a refusal drops it and frees the way for a new request.
        if (removed) {
            s.unfavoriteMessage = QStringLiteral("结果待确认，请核对收藏状态");
        } else if (isBookmarkRefusal(failure)) {
            s.unfavoritePostId.reset();
            s.unfavoriteMessage = bookmarkFailureMessage(failure, QString());
        } else {
            s.unfavoriteMessage = QStringLiteral("取消收藏结果待确认，请勿重复提交");
        }
        s.unfavoriting = false;
    });
    co_return false;
}

QCoro::Task<bool> BookmarkGroupController::checkUnfavorite()
{
    if (m_disposed || !state().unfavoritePostId || state().unfavoriting)
        co_return false;
    // Copied because the field may be cleared below, while the reply has to be compared with the
    // post that was asked about.
    const QString postId = *state().unfavoritePostId;
    update([](BookmarkGroupControllerState &s) {
        s.unfavoriting = true;
        s.canRetryUnfavorite = false;
    });
    QPointer<BookmarkGroupController> self(this);
    const std::shared_ptr<BookmarkGroupRepository> repository = m_repository;
    std::optional<BookmarkRelation> relation;
    try {
        auto reading = repository->readBookmark(postId);
        relation = co_await std::move(reading);
    } catch (...) {
    }
    if (!self || m_disposed)
        co_return false;
    bool confirmed = false;
    // After a failed read or a reply about another post, the id stays and the check can be
    // repeated.
    if (!relation) {
        update([](BookmarkGroupControllerState &s) {
            s.unfavoriteMessage = QStringLiteral("暂时无法核对收藏状态，请稍后重试");
        });
    } else if (relation->postId != postId) {
        update([](BookmarkGroupControllerState &s) { s.unfavoriteMessage = QStringLiteral("收藏核对结果不匹配"); });
    } else if (!relation->bookmarked) {
        // The bookmark is gone, so the removal counts as confirmed, even if the reply to the
        // request itself never arrived.
        update([](BookmarkGroupControllerState &s) {
            s.unfavoritePostId.reset();
            s.unfavoriteMessage.reset();
        });
        auto reloading = reload();
        co_await std::move(reloading);
        if (!self || m_disposed)
            co_return false;
        confirmed = true;
    } else {
        update([](BookmarkGroupControllerState &s) {
            // Only a check that still finds the bookmark permits retryUnfavorite(); each send or
            // new check withdraws that permission.
            s.canRetryUnfavorite = true;
            s.unfavoriteMessage
                = QStringLiteral("已核对：当前仍收藏。可以继续核对，或明确重试取消这一条收藏。");
        });
    }
    // Common end of all branches; until here a second check or a retry is refused.
    update([](BookmarkGroupControllerState &s) { s.unfavoriting = false; });
    co_return confirmed;
}

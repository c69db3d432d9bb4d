/*
 * Keeps an unsaved order of the bookmark groups beside the controller's snapshot and works out
 * from both what the page draws. Moves and drops change the draft alone and then refresh; save()
 * sends the draft's ids to the controller as one reorder command. The same reorderAllowed() test
 * gates the card buttons and the methods behind them, so a call that arrives after the controller
 * became busy changes nothing.
 */
#include "viewmodels/bookmark/bookmark_group_management_view_model.h"

#include "api/bookmark/bookmark_group_command.h"
#include "stores/bookmark/bookmark_group_controller.h"

#include <memory>

BookmarkGroupManagementViewModel::BookmarkGroupManagementViewModel(ProviderContainer &container, QObject *parent)
    : BookmarkGroupDraftViewModel(container, parent)
{
    // Runs in this body because virtual calls made during the base constructor would not reach
    // this class's overrides, and m_draft would not exist yet.
    start();
}

void BookmarkGroupManagementViewModel::reconcileWith(const BookmarkGroupsSnapshot &snapshot)
{
    // The first snapshot builds the draft; later ones are merged into it, so a new revision does
    // not start the order afresh.
    if (m_draft)
        m_draft->reconcile(snapshot);
    else
        m_draft.emplace(snapshot);
}

bool BookmarkGroupManagementViewModel::reorderAllowed() const
{
    // Needs a held snapshot: moveBy() and drop() test the draft first, workOutView() tests the
    // snapshot.
    return controller()->isIdle() && controller()->state().snapshot->canReorder;
}

bool BookmarkGroupManagementViewModel::beginBusy()
{
    // A true result must be paired with finishBusy(), or later calls keep returning false.
    if (m_busy)
        return false;
    m_busy = true;
    return true;
}

void BookmarkGroupManagementViewModel::moveBy(const QString &groupId, int delta)
{
    if (!m_draft || !reorderAllowed())
        return;
    m_draft->move(groupId, delta);
    refresh();
}

void BookmarkGroupManagementViewModel::drop(int oldIndex, int newIndex)
{
    if (!m_draft || !reorderAllowed())
        return;
    // reorder() takes the gap counted with the group still in its old place. Moving 1 to 3 passes
    // 4, since the group's own slot closes up; moving 3 to 1 passes 1.
    m_draft->reorder(oldIndex, newIndex > oldIndex ? newIndex + 1 : newIndex);
    refresh();
}

void BookmarkGroupManagementViewModel::dropDraft()
{
    // Must come before the view is worked out: without a draft it has no cards and saving is off.
    resetDraft();
    forgetRevision();
    // The page is leaving: what it draws follows without a signal.
    setState(workOutView());
}

QCoro::Task<bool> BookmarkGroupManagementViewModel::save()
{
    if (!m_draft || !view().saveEnabled)
        co_return false;
    // The action returns nothing, so its result comes out through this shared flag.
    const auto saved = std::make_shared<bool>(false);
    auto running = runAction([this, saved](ScreenAction &action) -> QCoro::Task<void> {
        *saved = co_await action.wait(controller()->reorder(m_draft->draftIds()));
    });
    const bool ran = co_await std::move(running);
    co_return ran && *saved;
}

BookmarkGroupManagementView BookmarkGroupManagementViewModel::workOutView() const
{
    const BookmarkGroupControllerState &s = controller()->state();
    BookmarkGroupManagementView v;
    v.hint = dirty() ? QStringLiteral("顺序尚未保存；改名和删除会各自保存。") : QStringLiteral("调整后点击保存，返回可放弃更改。");
    v.loading = s.loading;
    v.loadError = s.loadError;
    v.ownCommandPending
        = s.pendingCommand && s.pendingCommand->kind == QLatin1String(BookmarkGroupCommand::kReorderGroups);
    if (!s.snapshot || !m_draft)
        return v;
    const bool idle = controller()->isIdle();
    const bool reorder = reorderAllowed();
    const QStringList &ids = m_draft->draftIds();
    for (qsizetype i = 0; i < ids.size(); ++i) {
        const BookmarkGroup *group = s.snapshot->group(ids.at(i));
        // An id the snapshot no longer holds gets no card.
        if (!group)
            continue;
        BookmarkOrderCard card;
        card.id = group->id;
        card.name = group->name;
        card.restricted = !group->editable;
        card.renameEnabled = idle && group->editable;
        // Restricted groups can still be deleted, though not renamed.
        card.deleteEnabled = idle;
        card.upEnabled = reorder && i > 0;
        // Positions are those of the draft: of three ids, index 0 cannot go up and index 2 cannot
        // go down.
        card.downEnabled = reorder && i + 1 < ids.size();
        card.dragEnabled = reorder;
        v.cards.append(card);
    }
    v.editableNoteShown = s.snapshot->needsEditableSelection;
    v.editableEntryEnabled = idle;
    v.saveEnabled = reorder && m_draft->dirty();
    return v;
}

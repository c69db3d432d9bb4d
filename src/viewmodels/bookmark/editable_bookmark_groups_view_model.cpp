/*
 * Keeps a draft set of group ids beside the service's own set; the draft is dirty while the two
 * differ. Snapshots arrive through reconcileWith, toggle edits the draft and save sends it through
 * the controller. Both edits and saving need an idle controller, and workOutView derives the
 * texts, cards and button from the same state.
 */
#include "viewmodels/bookmark/editable_bookmark_groups_view_model.h"

#include "api/bookmark/bookmark_group_command.h"
#include "stores/bookmark/bookmark_group_controller.h"

#include <memory>

EditableBookmarkGroupsViewModel::EditableBookmarkGroupsViewModel(ProviderContainer &container, QObject *parent)
    : BookmarkGroupDraftViewModel(container, parent)
{
    start();
}

void EditableBookmarkGroupsViewModel::reconcileWith(const BookmarkGroupsSnapshot &snapshot)
{
    // With baseline {a}, draft {a, b} and a snapshot that holds only a and c, the draft becomes
    // {a}. The test must come before the baseline is replaced, since dirty() compares against the
    // old one.
    if (snapshot.needsEditableSelection && dirty()) {
        const QStringList ids = snapshot.groupIds();
        QSet<QString> kept;
        for (const QString &id : *m_selection) {
            if (ids.contains(id))
                kept.insert(id);
        }
        m_selection = kept;
    } else {
        m_selection = snapshot.editableGroupIds;
    }
    m_baseline = snapshot.editableGroupIds;
}

void EditableBookmarkGroupsViewModel::resetDraft()
{
    m_selection.reset();
    m_baseline.clear();
}

bool EditableBookmarkGroupsViewModel::resolved() const
{
    // Without a snapshot this is false, so the choosing texts are shown while the groups load.
    const std::optional<BookmarkGroupsSnapshot> &snapshot = controller()->state().snapshot;
    return snapshot && !snapshot->needsEditableSelection;
}

bool EditableBookmarkGroupsViewModel::toggle(const QString &groupId, bool checked)
{
    // An ignored toggle also returns true, because false is kept for the limit alone.
    if (!m_selection || !controller()->isIdle())
        return true;
    // With three chosen, a fourth id is refused, but checking a chosen one again or unchecking
    // still passes.
    if (checked && !m_selection->contains(groupId) && m_selection->size() >= kLimit)
        return false;
    if (checked)
        m_selection->insert(groupId);
    else
        m_selection->remove(groupId);
    refresh();
    return true;
}

QCoro::Task<bool> EditableBookmarkGroupsViewModel::save()
{
    // The button is enabled in the resolved state too, where it leads back, so that state is
    // excluded separately.
    if (!m_selection || !view().buttonEnabled || resolved())
        co_return false;
    // runAction also gives true after a failure it has shown, so the confirmed result is carried
    // apart from it.
    const auto saved = std::make_shared<bool>(false);
    auto running = runAction([this, saved](ScreenAction &action) -> QCoro::Task<void> {
        *saved = co_await action.wait(controller()->selectEditable(*m_selection)) && !resolved();
    });
    const bool ran = co_await std::move(running);
    co_return ran && *saved;
}

EditableBookmarkGroupsView EditableBookmarkGroupsViewModel::workOutView() const
{
    const BookmarkGroupControllerState &s = controller()->state();
    EditableBookmarkGroupsView v;
    v.resolved = resolved();
    v.loading = s.loading;
    v.loadError = s.loadError;
    v.ownCommandPending
        = s.pendingCommand && s.pendingCommand->kind == QLatin1String(BookmarkGroupCommand::kSetEditableGroups);
    const qsizetype total = s.snapshot ? s.snapshot->groups.size() : 0;
    if (v.resolved) {
        v.title = QStringLiteral("分组状态已更新");
        v.heading = QStringLiteral("现在 %1 个分组都可编辑").arg(total);
        v.subheading = QStringLiteral("无需再选择可编辑组");
        v.note = QStringLiteral("旧选择没有覆盖当前状态。全部分组可编辑，之前的少选或空选择不再限制它们。");
        v.buttonLabel = QStringLiteral("返回我的收藏");
        v.buttonEnabled = true;
    } else {
        v.title = QStringLiteral("选择可编辑组");
        v.heading = QStringLiteral("最多选择 3 个可编辑组");
        v.subheading = QStringLiteral("未选中的仍可查看、移出内容或删除；可选 0–3 个。");
        v.counter = QStringLiteral("已选 %1 / 3 · 选满后先取消一项再替换").arg(m_selection ? m_selection->size() : 0);
        v.note = QStringLiteral("保存后只更换编辑资格，内容不移动、不删除；分组总数和名称保持不变。");
        v.buttonLabel = QStringLiteral("保存选择");
        v.buttonEnabled = controller()->isIdle() && dirty();
    }
    if (!s.snapshot)
        return v;
    for (const BookmarkGroup &group : s.snapshot->groups)
        v.cards.append(
            { group.id, group.name, m_selection && m_selection->contains(group.id), controller()->isIdle() });
    return v;
}

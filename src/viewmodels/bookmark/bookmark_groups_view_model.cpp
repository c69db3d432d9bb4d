/*
 * Turns the controller's state and a local search text into the groups page: rows, quota texts,
 * empty text and enabled flags. Controller changes, account changes and typing lead to refresh(),
 * which rebuilds the whole view and then signals the page. Group data is not copied into members
 * here, so the view follows the controller's current snapshot.
 */
#include "viewmodels/bookmark/bookmark_groups_view_model.h"

#include "async/fire_and_forget.h"
#include "platform/session/session_providers.h"
#include "providers/provider_container.h"
#include "stores/bookmark/bookmark_group_controller.h"

#include <QTimer>

BookmarkGroupsViewModel::BookmarkGroupsViewModel(ProviderContainer &container, QObject *parent)
    : ScreenStateHolder(BookmarkGroupsView {}, [&container] { return container.read(sessionIdentityProvider); },
        std::chrono::milliseconds(0), {}, parent)
    , m_link(container)
{
    connect(&m_link, &BookmarkScreenLink::controllerChanged, this, &BookmarkGroupsViewModel::refresh);
    connect(&m_link, &BookmarkScreenLink::identityChanged, this, [this] {
        // Cleared before the refresh, so the new account's groups are not filtered by the old
        // account's search text.
        m_query.clear();
        Q_EMIT queryCleared();
        refresh();
        reload();
    });
    // Set without the changed() signal, as nobody can be connected during construction.
    setState(workOutView());
    // The first load waits for the event loop, after construction has ended; it is dropped if this
    // object is destroyed before then.
    QTimer::singleShot(0, this, &BookmarkGroupsViewModel::reload);
}

void BookmarkGroupsViewModel::showActionError(const QString &)
{
}

void BookmarkGroupsViewModel::refresh()
{
    setState(workOutView());
    Q_EMIT changed();
}

void BookmarkGroupsViewModel::setQuery(const QString &text)
{
    // Also ends the round trip when the page empties its field after queryCleared(): the text
    // already matches.
    if (text == m_query)
        return;
    m_query = text;
    refresh();
}

void BookmarkGroupsViewModel::reload()
{
    fireAndForget(m_link.controller()->reload());
}

bool BookmarkGroupsViewModel::beginCreate()
{
    // The flag is set only on success, so a refused call needs no finishCreate().
    if (m_creating || !m_link.controller()->canCreate())
        return false;
    m_creating = true;
    return true;
}

BookmarkGroupsView BookmarkGroupsViewModel::workOutView() const
{
    const BookmarkGroupController &controller = *m_link.controller();
    const BookmarkGroupControllerState &s = controller.state();
    // Matching ignores case and outer spaces, while m_query keeps the text as typed. Spaces alone
    // count as no search, so all groups stay listed and no clear button shows.
    const QString query = m_query.trimmed().toLower();
    BookmarkGroupsView v;
    v.ungroupedSubtitle = QStringLiteral("系统视图，不占额度");
    v.loading = s.loading;
    v.loadError = s.loadError;
    v.retryEnabled = !s.loading;
    v.clearShown = !query.isEmpty();
    v.createEnabled = controller.canCreate();
    // Without a snapshot the quota card, rows and empty text stay at their defaults; loading,
    // error and retry are already filled in.
    if (!s.snapshot)
        return v;
    const BookmarkGroupsSnapshot &snapshot = *s.snapshot;
    const qsizetype total = snapshot.groups.size();
    v.quotaShown = true;
    v.quotaHighlighted = snapshot.needsEditableSelection;
    v.quotaHeading = snapshot.needsEditableSelection ? QStringLiteral("会员已到期，收藏仍保留") : QStringLiteral("自定义分组");
    // For example, 3 groups with a limit of 10 and an active membership read "3 / 10 · 会员额度".
    v.quotaLine = QStringLiteral("%1 / %2 · %3")
                      .arg(total)
                      .arg(snapshot.groupLimit)
                      .arg(snapshot.memberActive ? QStringLiteral("会员额度") : QStringLiteral("免费额度"));
    if (snapshot.needsEditableSelection)
        v.quotaSelectionLine = QStringLiteral("当前 %1 组：%2 个可编辑，其余可查看与清理。")
                                   .arg(total)
                                   .arg(snapshot.editableGroupIds.size());
    // An absent count is left out, whereas a known count of zero is still shown.
    if (snapshot.ungroupedCount)
        v.ungroupedSubtitle += QStringLiteral(" · %1 条").arg(*snapshot.ungroupedCount);
    // A failed load switches this entry off even though an older snapshot is still held; managing
    // stays enabled.
    v.ungroupedEnabled = !s.loadError;
    v.manageEnabled = true;
    for (const BookmarkGroup &group : snapshot.groups) {
        if (!query.isEmpty() && !group.name.toLower().contains(query))
            continue;
        QString subtitle = group.editable ? QStringLiteral("可编辑") : QStringLiteral("限制编辑 · 可查看与清理");
        if (group.count)
            subtitle += QStringLiteral(" · %1 条").arg(*group.count);
        v.rows.append({ group.id, group.name, subtitle });
    }
    // An empty list means something only once loading has ended without error. Whether a search is
    // active then decides between "no groups yet" and "no match", and only the latter offers to
    // clear.
    if (!s.loading && !s.loadError && v.rows.isEmpty()) {
        v.emptyText = query.isEmpty() ? QStringLiteral("还没有自定义分组") : QStringLiteral("没有匹配的分组");
        v.emptyOffersClear = !query.isEmpty();
    }
    v.editableEntryShown = snapshot.needsEditableSelection;
    v.editableEntryEnabled = controller.isIdle();
    // Compares with "at least" because the total can exceed the limit, as with 12 groups and a
    // limit of 10. The total ignores the search, so filtering never hides this help.
    if (total >= snapshot.groupLimit) {
        v.quotaHelpShown = true;
        v.quotaHelpMessage = QStringLiteral("当前共有 %1 组，%2创建上限为 %3 组。总数包含空组和限制编辑组；仅更换可编辑组不会增加额度，"
                                            "已有分组不会自动删除。")
                                 .arg(total)
                                 .arg(snapshot.memberActive ? QStringLiteral("会员") : QStringLiteral("免费"))
                                 .arg(snapshot.groupLimit);
    }
    return v;
}

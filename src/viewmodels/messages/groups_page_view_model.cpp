/*
 * Holds which of the three inner tabs is showing and the search text they share, and maps a tab to
 * its texts, its stored name and its page index. Each change goes into a copy of the state, which
 * setState() then takes whole. The swipe checks read the tab from that state, so their answer
 * follows the last valid pageChanged().
 */
#include "viewmodels/messages/groups_page_view_model.h"

#include "utils/text.h"

GroupsPageViewModel::GroupsPageViewModel(QObject *parent)
    : ScreenStateHolder<GroupsPageState>(GroupsPageState {}, {}, ActionGuard::kDefaultInterval, {}, parent)
{
}

QString GroupsPageViewModel::label(GroupsTabKind kind)
{
    switch (kind) {
    case GroupsTabKind::managed:
        return QStringLiteral("我管理");
    case GroupsTabKind::recommended:
        return QStringLiteral("推荐");
    case GroupsTabKind::joined:
        break;
    }
    // Reached by joined, and by a value outside the enum, so each path returns a text.
    return QStringLiteral("已加入");
}

QString GroupsPageViewModel::searchHint(GroupsTabKind kind)
{
    switch (kind) {
    case GroupsTabKind::managed:
        return QStringLiteral("搜索我管理的社群");
    case GroupsTabKind::recommended:
        return QStringLiteral("搜索推荐社群");
    case GroupsTabKind::joined:
        break;
    }
    return QStringLiteral("搜索已加入的社群");
}

QString GroupsPageViewModel::emptyTitle(GroupsTabKind kind)
{
    switch (kind) {
    case GroupsTabKind::managed:
        return QStringLiteral("还没有管理的社群");
    case GroupsTabKind::recommended:
        return QStringLiteral("暂无热门社群推荐");
    case GroupsTabKind::joined:
        break;
    }
    return QStringLiteral("还没有加入社群");
}

QString GroupsPageViewModel::name(GroupsTabKind kind)
{
    switch (kind) {
    case GroupsTabKind::managed:
        return QStringLiteral("managed");
    case GroupsTabKind::recommended:
        return QStringLiteral("recommended");
    case GroupsTabKind::joined:
        break;
    }
    return QStringLiteral("joined");
}

std::optional<GroupsTabKind> GroupsPageViewModel::kindOfName(const QString &name)
{
    // Goes through name() itself, so both directions stay in step: "managed" matches at index 1,
    // an unknown text gives nullopt.
    for (int index = 0; index < kTabCount; ++index) {
        if (GroupsPageViewModel::name(kindAt(index)) == name)
            return kindAt(index);
    }
    return std::nullopt;
}

GroupsTabKind GroupsPageViewModel::kindAt(int index)
{
    switch (index) {
    case 1:
        return GroupsTabKind::managed;
    case 2:
        return GroupsTabKind::recommended;
    // Takes index 0 and also each index out of range.
    default:
        return GroupsTabKind::joined;
    }
}

void GroupsPageViewModel::setQuery(const QString &query)
{
    GroupsPageState next = state();
    next.query = query;
    setState(std::move(next));
}

void GroupsPageViewModel::clearQuery()
{
    setQuery(QString());
}

bool GroupsPageViewModel::showsClear() const
{
    return !Text::trim(state().query).isEmpty();
}

void GroupsPageViewModel::pageChanged(int index)
{
    // Without this check kindAt() would turn -1 or 3 into joined and switch the tab.
    if (index < 0 || index >= kTabCount)
        return;
    GroupsPageState next = state();
    next.currentTab = kindAt(index);
    setState(std::move(next));
}

bool GroupsPageViewModel::canConsumeInnerTabSwipe(PrimaryTabSwipeDirection direction) const
{
    // Relies on the enum order matching kindAt(): at joined (0) a swipe right finds 0 > 0 false,
    // at recommended (2) the other way finds 2 < 2 false, and both go to the shell.
    const int index = int(state().currentTab);
    return direction == PrimaryTabSwipeDirection::right ? index > 0 : index < kTabCount - 1;
}

bool GroupsPageViewModel::passesBoundarySwipe(PrimaryTabSwipeDirection direction) const
{
    return !canConsumeInnerTabSwipe(direction);
}

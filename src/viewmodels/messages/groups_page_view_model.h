#pragma once

#include "viewmodels/common/screen_state_holder.h"
#include "stores/navigation/primary_tab_swipe_direction.h"

#include <QString>

// The inner tabs of the groups tab, in page order.
enum class GroupsTabKind { joined, managed, recommended };

struct GroupsPageState final {
    GroupsTabKind currentTab = GroupsTabKind::joined;
    // The search text as typed (not trimmed), shared by the three tabs.
    QString query;

    friend bool operator==(const GroupsPageState &, const GroupsPageState &) = default;
};

// The groups tab's own state: which inner tab shows and the search text. The tab changes only when the pages
// settle on another one, so the strip, the hint and the lists follow the page actually shown.
class GroupsPageViewModel final : public ScreenStateHolder<GroupsPageState> {
    Q_OBJECT

public:
    static constexpr int kTabCount = 3;

    explicit GroupsPageViewModel(QObject *parent = nullptr);

    [[nodiscard]] static QString label(GroupsTabKind kind);
    [[nodiscard]] static QString searchHint(GroupsTabKind kind);
    [[nodiscard]] static QString emptyTitle(GroupsTabKind kind);
    // "joined", "managed", "recommended": the remembered value and the lists' key.
    [[nodiscard]] static QString name(GroupsTabKind kind);
    [[nodiscard]] static std::optional<GroupsTabKind> kindOfName(const QString &name);
    [[nodiscard]] static GroupsTabKind kindAt(int index);

    void setQuery(const QString &query);
    void clearQuery();
    // The clear button shows while the trimmed text is not empty.
    [[nodiscard]] bool showsClear() const;
    // The pages settled on page `index` (also after a restore).
    void pageChanged(int index);

    // Whether an inner tab lies that way: then the page view takes the swipe, not the shell.
    [[nodiscard]] bool canConsumeInnerTabSwipe(PrimaryTabSwipeDirection direction) const;
    // An overscroll past the edge goes on to the shell only towards the previous primary tab from the first
    // inner tab, or towards the next one from the last.
    [[nodiscard]] bool passesBoundarySwipe(PrimaryTabSwipeDirection direction) const;

protected:
    // The tab only switches and filters; it runs no actions.
    void showActionError(const QString &) override { }
};

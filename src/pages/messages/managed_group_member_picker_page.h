#pragma once

#include <QPointer>
#include <QWidget>

class AppRouter;
class GroupFriendSearchBox;
class ManagedGroupMemberDelegate;
class ManagedGroupMemberPickerViewModel;
class NuvoAppBarTextAction;
class NuvoPagedListBase;
class ProviderContainer;
class QVBoxLayout;

// The members of a group the user manages, to pick as invitees ("/chat-groups/:chat_group_id/member-picker", its
// ManagedGroupMemberPickerArgs as the route's extra): "完成" closes with the whole new selection (a list of
// ChatGroupInvitee) as the push's result; the back button closes with nothing and the caller keeps its own.
class ManagedGroupMemberPickerPage final : public QWidget {
    Q_OBJECT

public:
    // Takes the holder.
    ManagedGroupMemberPickerPage(
        ManagedGroupMemberPickerViewModel *viewModel, QPointer<AppRouter> router, QWidget *parent = nullptr);

    static void registerPages(AppRouter &router, ProviderContainer &container);

    [[nodiscard]] ManagedGroupMemberPickerViewModel *viewModel() const { return m_viewModel; }
    [[nodiscard]] NuvoAppBarTextAction *doneButton() const { return m_done; }
    [[nodiscard]] NuvoPagedListBase *list() const { return m_list; }
    // The list row that shows the member, or -1.
    [[nodiscard]] int rowOf(qint64 userId) const;

private:
    void rebuildList();
    void render();
    void finish();

    ManagedGroupMemberPickerViewModel *m_viewModel;
    QPointer<AppRouter> m_router;
    NuvoAppBarTextAction *m_done = nullptr;
    GroupFriendSearchBox *m_search = nullptr;
    QVBoxLayout *m_listHolder = nullptr;
    NuvoPagedListBase *m_list = nullptr;
    ManagedGroupMemberDelegate *m_delegate = nullptr;
};

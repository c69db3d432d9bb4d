#pragma once

#include <QPointer>
#include <QWidget>

class AppRouter;
class ChatGroupManagementListsViewModel;
class QVBoxLayout;
struct ChatGroupManagementListsState;
struct ChatGroupMember;

// "社群管理" on a group's detail page: the panel of pending join applications and the panel of members with their
// action menus. Drawn anew from its holder's state; the page makes a new section for every membership refresh of the
// group.
class ChatGroupManagementSection final : public QWidget {
    Q_OBJECT

public:
    // Takes the holder.
    ChatGroupManagementSection(
        ChatGroupManagementListsViewModel *viewModel, QPointer<AppRouter> router, QWidget *parent = nullptr);

    [[nodiscard]] ChatGroupManagementListsViewModel *viewModel() const { return m_viewModel; }

private:
    void scheduleRender();
    void render();
    [[nodiscard]] QWidget *applicationsPanel(const ChatGroupManagementListsState &state);
    [[nodiscard]] QWidget *membersPanel(const ChatGroupManagementListsState &state);
    [[nodiscard]] QWidget *memberTile(const ChatGroupMember &member, bool pending);
    void openMenu(QWidget *anchor, const ChatGroupMember &member);

    ChatGroupManagementListsViewModel *m_viewModel;
    QPointer<AppRouter> m_router;
    QVBoxLayout *m_column = nullptr;
    QPointer<QWidget> m_content;
    QString m_drawn;
    bool m_renderQueued = false;
};

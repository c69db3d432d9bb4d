#pragma once

#include "viewmodels/messages/managed_group_member_picker_view_model.h"

#include <QPointer>
#include <QSet>
#include <QWidget>

class AppRouter;
class AsyncBody;
class GroupFriendSearchBox;
class ManagedGroupMemberDelegate;
class MemberPickerHolder;
class NuvoAppBarTextAction;
class NuvoPagedListBase;
class NuvoScreenFrame;
class NuvoSpinner;
class PageNavigation;
class ProviderContainer;
class QLabel;
class QVBoxLayout;
struct ChatGroupMember;

// The one member picker: a search field, a line of hint and the holder's candidates, ticked as the holder says;
// "完成" closes with the holder's result as the push's result, the back button closes with nothing and the caller
// keeps its own. The holder decides what is picked from, how many, and what the page closes with.
// "/chat-groups/:chat_group_id/member-picker" opens it over the members of a group the user manages: with a
// ManagedGroupMemberPickerArgs as the route's extra from a screen that invites people, or by the location alone;
// "/chat-groups/:chat_group_id/owner-selection" opens it as "选择新群主", which closes with the member chosen.
// "发起群聊" and "邀请成员" are this page too, over the user's friends, with "完成" running their write.
class MemberPickerPage final : public QWidget {
    Q_OBJECT

public:
    // Takes the holder (its holderObject() is parented to the page).
    MemberPickerPage(MemberPickerHolder *holder, PageNavigation *navigation, QWidget *parent = nullptr);

    // The member picker of a managed group.
    static void registerPages(AppRouter &router, ProviderContainer &container);
    // "选择新群主".
    static void registerOwnerSelection(AppRouter &router, ProviderContainer &container);
    // "发起群聊" ("/chat-groups/create"): the first members of a new group, from the user's friends.
    static void registerCreateChatGroup(AppRouter &router, ProviderContainer &container);
    // "邀请成员" ("/chat-groups/:chat_group_id/invite-friends"): friends, and for an owner or administrator members
    // of the other groups they manage, invited into the group with one command.
    static void registerInviteFriends(AppRouter &router, ProviderContainer &container);

    // Opens the member picker of a managed group on router, for a flow that picks members of those groups too.
    [[nodiscard]] static ManagedGroupPicker managedGroupPickerOn(QPointer<PageNavigation> navigation);

    // Puts a card of the flow's own above the search field (a group's picture, the groups to pick from), in
    // place of the one set before; the page takes it.
    void setHeader(QWidget *header);

    [[nodiscard]] MemberPickerHolder *holder() const { return m_holder; }
    [[nodiscard]] NuvoScreenFrame *frame() const { return m_frame; }
    [[nodiscard]] NuvoAppBarTextAction *doneButton() const { return m_done; }
    [[nodiscard]] NuvoPagedListBase *list() const { return m_list; }
    // The list row that shows the member, or -1.
    [[nodiscard]] int rowOf(qint64 userId) const;

private:
    [[nodiscard]] QWidget *buildContent();
    void rebuildList();
    void render();
    [[nodiscard]] bool mayClose() const;
    void finish();
    void choose(const ChatGroupMember &member);
    // The letter heading above the candidate at row of the store, or none within a section (candidates the typed
    // text hides do not count).
    [[nodiscard]] QString headingAt(qsizetype row) const;
    [[nodiscard]] QString shownName(const ChatGroupMember &member) const;
    // Hides the loaded candidates the typed text leaves out (holders that narrow) and says so when none is left.
    void narrowRows();

    MemberPickerHolder *m_holder;
    QPointer<PageNavigation> m_navigation;
    NuvoScreenFrame *m_frame = nullptr;
    AsyncBody *m_body = nullptr;
    QPointer<QWidget> m_content;
    NuvoAppBarTextAction *m_done = nullptr;
    QVBoxLayout *m_headerSlot = nullptr;
    QPointer<QWidget> m_header;
    GroupFriendSearchBox *m_search = nullptr;
    QLabel *m_hint = nullptr;
    QLabel *m_note = nullptr;
    QLabel *m_noMatch = nullptr;
    // The user ids of the loaded candidates the typed text hides.
    QSet<qint64> m_hidden;
    NuvoSpinner *m_busy = nullptr;
    QVBoxLayout *m_listHolder = nullptr;
    NuvoPagedListBase *m_list = nullptr;
    ManagedGroupMemberDelegate *m_delegate = nullptr;
};

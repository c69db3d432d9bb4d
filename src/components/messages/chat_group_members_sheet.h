#pragma once

#include "components/common/nuvo_bottom_sheet.h"
#include "components/common/painted_avatars.h"
#include "models/chat/chat_group_member.h"

#include <QStyledItemDelegate>

#include <functional>
#include <memory>
#include <optional>

class PagedStore;
template<typename T> class NuvoPagedList;

// The painted row of a group member: a round avatar, the display name and the role ("群主", "群管理员",
// "群成员"), 64 px high with a divider indented 16 px.
class ChatGroupMemberRowDelegate final : public QStyledItemDelegate {
    Q_OBJECT

public:
    using NameOf = std::function<QString(const ChatGroupMember &)>;

    explicit ChatGroupMemberRowDelegate(NameOf nameOf, QObject *parent = nullptr);

    // Pictures come from the loader and repaint view when they arrive; without a loader the initials show.
    void bind(ImageLoader *loader, QWidget *view);
    [[nodiscard]] static QString roleLabel(const QString &role);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    [[nodiscard]] QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    NameOf m_nameOf;
    PaintedAvatars m_avatars;
};

// "群成员 (N)": every active member of a group page by page (owners, admins, then the rest) from the store, the next
// page loading near the end of the list. A tap on a member with a user id closes the sheet with that id, once.
class ChatGroupMembersSheet final : public NuvoBottomSheet {
    Q_OBJECT

public:
    ChatGroupMembersSheet(QWidget *anchor, qint64 memberCount, std::shared_ptr<PagedStore> store,
        ChatGroupMemberRowDelegate::NameOf nameOf);
    ~ChatGroupMembersSheet() override;

    [[nodiscard]] NuvoPagedList<ChatGroupMember> *list() const { return m_list; }
    [[nodiscard]] std::optional<qint64> chosen() const { return m_chosen; }
    // Closes the sheet with the member, once; a user id below 1 does nothing.
    void choose(qint64 userId);

private:
    std::shared_ptr<PagedStore> m_store;
    NuvoPagedList<ChatGroupMember> *m_list = nullptr;
    ChatGroupMemberRowDelegate *m_delegate = nullptr;
    std::optional<qint64> m_chosen;
};

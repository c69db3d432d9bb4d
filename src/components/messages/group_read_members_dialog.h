#pragma once

#include "components/common/nuvo_dialog.h"
#include "viewmodels/messages/group_read_members_controller.h"

#include <QHash>
#include <QImage>
#include <QSet>

#include <functional>
#include <memory>

class AsyncBody;
class PagedListModel;
class PagedStore;
class QLabel;
class QListView;
class QPushButton;
class QSortFilterProxyModel;

// Who has read one of the user's group messages and who has not, page by page from the chat service, with the
// counts of the conversation's GroupReadState. The rows come from the controller's paged store and are painted by
// a delegate; loading, a failure and an empty list show as lines under them, so a list reloaded in place keeps its
// rows on screen. Names prefer the user's own remark of a member (resolveRemark gives
// it, or an empty text). Opened with choose() or open(); it deletes itself when closed.
class GroupReadMembersDialog final : public NuvoDialog {
    Q_OBJECT

public:
    using RemarkResolver = std::function<QString(const QString &imUserId)>;

    GroupReadMembersDialog(QWidget *anchor, QString messageId, GroupReadState *readState,
        GroupReadMembersController::Sources sources, RemarkResolver resolveRemark);
    // For tests: time from the given clock.
    GroupReadMembersDialog(QWidget *anchor, QString messageId, GroupReadState *readState,
        GroupReadMembersController::Sources sources, RemarkResolver resolveRemark, Clock &clock);
    ~GroupReadMembersDialog() override;

    [[nodiscard]] GroupReadMembersController *controller() const { return m_controller; }
    // The shown name of a member: the remark, else the display name, else "群成员".
    [[nodiscard]] static QString memberName(const ImGroupReadMember &member, const QString &remark);

private:
    void build();
    void render(const GroupReadMembersViewState &state);
    void followStore(const std::shared_ptr<PagedStore> &store);
    void onScrolled();
    void requestAvatar(const QString &url);
    QCoro::Task<void> fetchAvatar(QString url);

    GroupReadMembersController *m_controller = nullptr;
    RemarkResolver m_resolveRemark;
    QWidget *m_listSection = nullptr;
    QLabel *m_closedText = nullptr;
    QPushButton *m_readTab = nullptr;
    QPushButton *m_unreadTab = nullptr;
    QListView *m_list = nullptr;
    AsyncBody *m_body = nullptr;
    // The store's item rows only: the dialog draws its own status lines.
    QSortFilterProxyModel *m_rows = nullptr;
    PagedListModel *m_paged = nullptr;
    std::shared_ptr<PagedStore> m_store;
    QPushButton *m_loadMore = nullptr;
    QLabel *m_waitingText = nullptr;
    QLabel *m_outdatedText = nullptr;
    QLabel *m_countsFailedText = nullptr;
    QPushButton *m_refresh = nullptr;
    int m_listMaxHeight = 0;
    bool m_showingRead = true;
    QHash<QString, QImage> m_avatars;
    QSet<QString> m_avatarRequests;
};

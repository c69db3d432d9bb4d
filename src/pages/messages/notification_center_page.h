#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

class AppRouter;
class NotificationCenterViewModel;
class NotificationListBody;
class NotificationListModel;
class NotificationTileDelegate;
class NuvoListView;
class ProviderContainer;
class QLabel;
class QPushButton;
class QStackedLayout;
class QToolButton;
struct NotificationCenterState;

// The screen of the signed-in user's system notices ("系统消息") at "/notifications": the notices in cursor pages
// with a "加载更多" footer, opening a notice (mark read, then its destination or its details), "一键已读" after a
// confirmation, and the notice a link names. F5 reloads the list (the desktop's pull to refresh).
class NotificationCenterPage final : public QWidget {
    Q_OBJECT

public:
    NotificationCenterPage(NotificationCenterViewModel *viewModel, QWidget *parent = nullptr);
    ~NotificationCenterPage() override;

    [[nodiscard]] NotificationCenterViewModel *viewModel() const { return m_viewModel; }
    [[nodiscard]] NuvoListView *listView() const { return m_list; }
    [[nodiscard]] QToolButton *markAllButton() const { return m_markAll; }
    [[nodiscard]] QPushButton *loadMoreButton() const { return m_loadMore; }
    [[nodiscard]] NotificationListBody *body() const { return m_body; }

    // The route's link: a different id or open marker opens that notice (again).
    void setLink(std::optional<qint64> notificationId, std::optional<QString> notificationOpen);

    // Registers "/notifications" (the "announcements" tab included); the container must outlive the router.
    static void registerPages(AppRouter &router, ProviderContainer &container);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void render(const NotificationCenterState &state);
    void openRow(int row);

    NotificationCenterViewModel *m_viewModel;
    NotificationListModel *m_model = nullptr;
    NotificationTileDelegate *m_delegate = nullptr;
    NotificationListBody *m_body = nullptr;
    NuvoListView *m_list = nullptr;
    QPushButton *m_loadMore = nullptr;
    QToolButton *m_markAll = nullptr;
    QStackedLayout *m_markAllSlot = nullptr;
    std::optional<qint64> m_notificationId;
    std::optional<QString> m_notificationOpen;
    bool m_started = false;
};

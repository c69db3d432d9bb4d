#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>

class AnnouncementListModel;
class AnnouncementTileDelegate;
class ImageLoader;
class NotificationListBody;
class NuvoListView;
class OfficialAnnouncementsViewModel;
class PageNavigation;
class ProviderContainer;
class QPushButton;
struct OfficialAnnouncementsState;

// The platform's official announcements ("官方公告") at "/notifications" with the tab "announcements": cards in
// cursor pages with a "加载更多" footer; a card opens the announcement's page. F5 reloads the first page.
class OfficialAnnouncementsPage final : public QWidget {
    Q_OBJECT

public:
    OfficialAnnouncementsPage(OfficialAnnouncementsViewModel *viewModel, ImageLoader *images, QWidget *parent = nullptr);
    ~OfficialAnnouncementsPage() override;

    [[nodiscard]] OfficialAnnouncementsViewModel *viewModel() const { return m_viewModel; }
    [[nodiscard]] NuvoListView *listView() const { return m_list; }
    [[nodiscard]] QPushButton *loadMoreButton() const { return m_loadMore; }
    [[nodiscard]] NotificationListBody *body() const { return m_body; }
    void setOpenAnnouncement(std::function<void(qint64 id)> open) { m_open = std::move(open); }

    // The page of the router's "announcements" tab; the container must outlive the router.
    [[nodiscard]] static QWidget *create(QPointer<PageNavigation> navigation, ProviderContainer &container);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void render(const OfficialAnnouncementsState &state);

    OfficialAnnouncementsViewModel *m_viewModel;
    AnnouncementListModel *m_model = nullptr;
    AnnouncementTileDelegate *m_delegate = nullptr;
    NotificationListBody *m_body = nullptr;
    NuvoListView *m_list = nullptr;
    QPushButton *m_loadMore = nullptr;
    std::function<void(qint64)> m_open;
    bool m_started = false;
};

#pragma once

#include "utils/instant.h"

#include <QWidget>

#include <functional>
#include <optional>

class AnnouncementDetailViewModel;
class AsyncBody;
class AppRouter;
class ProviderContainer;
class QLabel;
class QVBoxLayout;
struct AnnouncementDetailState;

// The screen of "/announcements/:announcement_id" ("官方公告"): the announcement's header card, cover and text, or
// the terminal notice of a withdrawn, ended or expired one. F5 reloads it (the desktop's pull to refresh).
class AnnouncementDetailPage final : public QWidget {
    Q_OBJECT

public:
    static inline const QString kFailureText = QStringLiteral("公告暂时加载失败");

    explicit AnnouncementDetailPage(AnnouncementDetailViewModel *viewModel, QWidget *parent = nullptr);
    ~AnnouncementDetailPage() override;

    [[nodiscard]] AnnouncementDetailViewModel *viewModel() const { return m_viewModel; }
    void setBackAction(std::function<void()> action) { m_back = std::move(action); }

    // "2026.01.05" in local time; "--" without a time.
    [[nodiscard]] static QString dateLabel(const std::optional<Instant> &time);

    // Registers "/announcements/:announcement_id"; the container must outlive the router.
    static void registerPages(AppRouter &router, ProviderContainer &container);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void render(const AnnouncementDetailState &state);
    void reload();

    AnnouncementDetailViewModel *m_viewModel;
    // The content or terminal view, rebuilt for each result.
    AsyncBody *m_body = nullptr;
    std::function<void()> m_back;
    bool m_started = false;
};

#pragma once

#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <memory>

class AsyncBody;
class CreatorSettingsPageViewModel;
class PageNavigation;
class ProviderContainer;
class QScrollArea;
class RouteNavigator;
struct CreatorSettingsPageState;

// "创作者设置" at "/mine/creator-settings": the creator's preferences, interaction settings and certification in
// three cards of rows; each change is made in a sheet and saved at once. While a change of interests awaits
// review the interest row is closed, and a return to the foreground reads the settings again.
class CreatorSettingsPage final : public QWidget {
    Q_OBJECT

public:
    CreatorSettingsPage(ProviderContainer &container, std::unique_ptr<CreatorSettingsPageViewModel> viewModel,
        QPointer<PageNavigation> navigation, QWidget *parent = nullptr);
    ~CreatorSettingsPage() override;

    [[nodiscard]] CreatorSettingsPageViewModel *viewModel() const { return m_viewModel.get(); }

    QCoro::Task<void> showDirectMessage();
    QCoro::Task<void> showVisibility();
    QCoro::Task<void> showWatermark();
    QCoro::Task<void> showAutoReply();
    QCoro::Task<void> showPendingInterests();
    QCoro::Task<void> showInterests();

private:
    void render(const CreatorSettingsPageState &state);
    [[nodiscard]] QWidget *buildContent(const CreatorSettingsPageState &state);
    [[nodiscard]] QWidget *buildLoadError(const CreatorSettingsPageState &state);
    void push(const QString &location);
    // The navigator of the stack that shows the page, for its guarded pushes and sheets.
    [[nodiscard]] RouteNavigator *navigator() const;
    void onResumed();

    ProviderContainer &m_container;
    QPointer<PageNavigation> m_navigation;
    std::unique_ptr<CreatorSettingsPageViewModel> m_viewModel;
    AsyncBody *m_body = nullptr;
    // The progress line above the settings' scroll area.
    QWidget *m_content = nullptr;
    QScrollArea *m_scroll = nullptr;
    QWidget *m_progress = nullptr;
    quint64 m_shownToast = 0;
};

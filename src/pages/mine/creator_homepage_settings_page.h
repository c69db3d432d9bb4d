#pragma once

#include "pages/mine/mine_draft_page_guard.h"
#include "utils/route_leave_guard.h"

#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <memory>

class CreatorHomepageSettingsEditorViewModel;
struct CreatorHomepageSettingsEditorState;
class NuvoAppBarTextAction;
class PageNavigation;
class ProviderContainer;
class QVBoxLayout;

// "专属主页编辑" at "/mine/creator-homepage-settings": the live preview card, the cover with its crop page, the
// pinned works and links sheets, the entry community, "保存" while the draft is dirty, the full preview through
// the creator page, and the questions before a stale save is reloaded or a dirty page is left.
class CreatorHomepageSettingsPage final : public QWidget, public RouteLeaveGuard {
    Q_OBJECT
    Q_INTERFACES(RouteLeaveGuard)

public:
    CreatorHomepageSettingsPage(ProviderContainer &container,
        std::unique_ptr<CreatorHomepageSettingsEditorViewModel> viewModel, QPointer<PageNavigation> navigation,
        QWidget *parent = nullptr);
    ~CreatorHomepageSettingsPage() override;

    [[nodiscard]] CreatorHomepageSettingsEditorViewModel *viewModel() const { return m_viewModel.get(); }
    [[nodiscard]] NuvoAppBarTextAction *saveAction() const { return m_save; }

    QCoro::Task<void> requestClose();
    // Asked by the router before any navigation drops the page: a dirty draft asks first.
    [[nodiscard]] QCoro::Task<bool> mayLeave() override;
    QCoro::Task<void> pickCover();
    QCoro::Task<void> editWorks();
    QCoro::Task<void> editSocialLinks();
    QCoro::Task<void> chooseEntryCommunity();
    QCoro::Task<void> openPreview();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void render(const CreatorHomepageSettingsEditorState &state);
    QWidget *buildBody(const CreatorHomepageSettingsEditorState &state);

    ProviderContainer &m_container;
    QPointer<PageNavigation> m_navigation;
    std::unique_ptr<CreatorHomepageSettingsEditorViewModel> m_viewModel;
    MineDraftPageGuard m_guard;
    NuvoAppBarTextAction *m_save = nullptr;
    QVBoxLayout *m_host = nullptr;
    QWidget *m_content = nullptr;
};

#pragma once

#include "pages/mine/mine_draft_page_guard.h"
#include "utils/route_leave_guard.h"

#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <memory>

class CreatorHomepageEditorViewModel;
struct CreatorHomepageEditorState;
class NuvoAppBarTextAction;
class PageNavigation;
class ProviderContainer;
class QPlainTextEdit;
class QProgressBar;
class QToolButton;
class QVBoxLayout;

// "创作者主页" at "/mine/creator-homepage": the certification, industry and community cards the platform sets,
// the editable introduction and featured works, "保存" while the draft is dirty, and the questions before a
// stale save is reloaded or a dirty page is left. Draws its holder's state and forwards input.
class CreatorHomepagePage final : public QWidget, public RouteLeaveGuard {
    Q_OBJECT
    Q_INTERFACES(RouteLeaveGuard)

public:
    CreatorHomepagePage(ProviderContainer &container, std::unique_ptr<CreatorHomepageEditorViewModel> viewModel,
        QPointer<PageNavigation> navigation, QWidget *parent = nullptr);
    ~CreatorHomepagePage() override;

    [[nodiscard]] CreatorHomepageEditorViewModel *viewModel() const { return m_viewModel.get(); }
    [[nodiscard]] NuvoAppBarTextAction *saveAction() const { return m_save; }
    [[nodiscard]] QPlainTextEdit *introField() const { return m_intro; }

    // Leaves unless the draft is dirty; then asks first.
    QCoro::Task<void> requestClose();
    // Asked by the router before any navigation drops the page: a dirty draft asks first.
    [[nodiscard]] QCoro::Task<bool> mayLeave() override;
    QCoro::Task<void> openWorkPicker();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void render(const CreatorHomepageEditorState &state);
    QWidget *buildBody(const CreatorHomepageEditorState &state);

    ProviderContainer &m_container;
    QPointer<PageNavigation> m_navigation;
    std::unique_ptr<CreatorHomepageEditorViewModel> m_viewModel;
    MineDraftPageGuard m_guard;
    NuvoAppBarTextAction *m_save = nullptr;
    QToolButton *m_publish = nullptr;
    QPlainTextEdit *m_intro = nullptr;
    QProgressBar *m_progress = nullptr;
    QVBoxLayout *m_host = nullptr;
    QWidget *m_content = nullptr;
    QWidget *m_introCard = nullptr;
    // What the body was last built from, so typing does not rebuild it.
    QString m_builtKey;
};

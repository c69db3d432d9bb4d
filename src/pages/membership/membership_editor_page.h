#pragma once

#include "utils/route_leave_guard.h"

#include <QPointer>

#include <qcoro/qcorotask.h>
#include <QWidget>

#include <functional>
#include <memory>

class AppearanceEditor;
class AppearanceFeedback;
class AppearanceResourceGrid;
class MembershipEditorState;
class NuvoRebuiltScrollArea;
class NuvoScreenFrame;
class PageNavigation;
class QPushButton;

// The avatar page ("头像装扮": frame and member badge) and the theme page ("主页主题") of the own appearance, over
// the editor of their kind. Leaving with changes or an unsettled save asks first, whichever way the page is left
// (the router asks it); the restore sheet brings back choices that fell back when the membership lapsed.
class MembershipEditorPage final : public QWidget, public RouteLeaveGuard {
    Q_OBJECT
    Q_INTERFACES(RouteLeaveGuard)

public:
    // The page goes back and asks whether it is shown through the router's navigation; its own steps are pushing
    // the theme preview of the draft's theme (with its resource, if any) over a page, and the restore sheet's
    // editor (restore from the theme page, avatarRestore from the avatar page).
    MembershipEditorPage(std::unique_ptr<MembershipEditorState> state, PageNavigation *navigation,
        std::function<void(QWidget *from)> pushPreview,
        std::function<std::shared_ptr<AppearanceEditor>()> restoreEditor, QWidget *parent = nullptr);
    ~MembershipEditorPage() override;

    [[nodiscard]] MembershipEditorState *state() const { return m_state.get(); }
    [[nodiscard]] NuvoScreenFrame *frame() const { return m_frame; }
    [[nodiscard]] QWidget *content() const;
    [[nodiscard]] QPushButton *applyButton() const;
    // What the back button and Escape do: back, or to the center when nothing is below.
    void leave();
    // "放弃这次更改？" (or "保存结果仍需确认" with a save pending) when there is anything to lose.
    [[nodiscard]] QCoro::Task<bool> mayLeave() override;
    void openRestore();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    QWidget *build();
    QCoro::Task<void> runLeave();
    QCoro::Task<void> runApply();
    QCoro::Task<void> runRestore();

    std::unique_ptr<MembershipEditorState> m_state;
    QPointer<PageNavigation> m_navigation;
    std::function<void(QWidget *from)> m_pushPreview;
    std::function<std::shared_ptr<AppearanceEditor>()> m_restoreEditor;
    NuvoScreenFrame *m_frame = nullptr;
    NuvoRebuiltScrollArea *m_scroll = nullptr;
    bool m_started = false;
};

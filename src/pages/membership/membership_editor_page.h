#pragma once

#include <QPointer>

#include <qcoro/qcorotask.h>
#include <QWidget>

#include <functional>
#include <memory>

class AppearanceFeedback;
class AppearanceResourceGrid;
class MembershipEditorPageState;
class NuvoRebuiltScrollArea;
class NuvoScreenFrame;
class QPushButton;

// The avatar page ("头像装扮": frame and member badge) and the theme page ("主页主题") of the own appearance, over
// the editor of their kind. Leaving with changes or an unsettled save asks first; the restore sheet brings back
// choices that fell back when the membership lapsed.
class MembershipEditorPage final : public QWidget {
    Q_OBJECT

public:
    struct Navigation {
        // Pops the page; false when there was nothing to pop.
        std::function<bool()> pop;
        std::function<void()> openCenter;
        // Pushes the theme preview of a theme id (with the draft's resource, if any).
        std::function<void(QWidget *preview)> pushPreview;
        // Whether this page is the route shown now.
        std::function<bool(const QWidget *page)> isCurrent;
        // The restore sheet's editor (restore from the theme page, avatarRestore from the avatar page).
        std::function<std::shared_ptr<class AppearanceEditor>()> restoreEditor;
    };

    MembershipEditorPage(std::unique_ptr<MembershipEditorPageState> state, Navigation navigation, QWidget *parent = nullptr);
    ~MembershipEditorPage() override;

    [[nodiscard]] MembershipEditorPageState *state() const { return m_state.get(); }
    [[nodiscard]] NuvoScreenFrame *frame() const { return m_frame; }
    [[nodiscard]] QWidget *content() const;
    [[nodiscard]] QPushButton *applyButton() const;
    // What the back button, Escape and a refused pop do.
    void leave();
    void openRestore();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    QWidget *build();
    QCoro::Task<void> runLeave();
    QCoro::Task<void> runApply();
    QCoro::Task<void> runRestore();

    std::unique_ptr<MembershipEditorPageState> m_state;
    Navigation m_navigation;
    NuvoScreenFrame *m_frame = nullptr;
    NuvoRebuiltScrollArea *m_scroll = nullptr;
    bool m_started = false;
};

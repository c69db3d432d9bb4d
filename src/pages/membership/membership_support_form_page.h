#pragma once

#include "components/membership/membership_purchase_scaffold.h"
#include "utils/route_leave_guard.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

class MembershipReadLifecycle;
class MembershipSupportFormController;
struct MembershipSupportFormSnapshot;
class MembershipSupportFormState;
class NuvoLabel;
class PageNavigation;
class QPlainTextEdit;
class QPushButton;
class QVBoxLayout;
class RouteNavigator;

// The support form: a new question ("购买帮助", on "/membership/help") or a supplement to one ("补充原问题"). It
// shows the controller of its form key, links one of the user's orders through the order picker, and sends
// through the controller. An unsent draft asks "放弃本次草稿？" before any navigation drops the page (the router
// asks it: its back, Esc, a notification, a tab switch).
class MembershipSupportFormPage final : public QWidget, public RouteLeaveGuard {
    Q_OBJECT
    Q_INTERFACES(RouteLeaveGuard)

public:
    explicit MembershipSupportFormPage(std::unique_ptr<MembershipSupportFormState> state, QWidget *parent = nullptr);
    ~MembershipSupportFormPage() override;

    [[nodiscard]] MembershipSupportFormState &state() const { return *m_state; }
    [[nodiscard]] QPlainTextEdit *messageField() const { return m_field; }
    [[nodiscard]] MembershipPurchaseScaffold *frame() const { return m_frame; }

    // The router's navigation: going back, the stack of guarded pushes and modals (looked up when used), and
    // replacing the page.
    void setNavigation(PageNavigation *navigation);
    // What the frame's back does: back, or to the membership center when nothing is below; the router asks first.
    void leave();
    [[nodiscard]] QCoro::Task<bool> mayLeave() override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void render();
    void scheduleRender();
    // Each draws the form's published snapshot, judged by its controller.
    void renderTop(const MembershipSupportFormController &controller, const MembershipSupportFormSnapshot &form);
    void renderBottom(const MembershipSupportFormController &controller, const MembershipSupportFormSnapshot &form);
    void syncField(const MembershipSupportFormController &controller, const MembershipSupportFormSnapshot &form);
    void push(const QString &location);
    [[nodiscard]] QPointer<RouteNavigator> navigator() const;
    QCoro::Task<void> runSubmit();
    QCoro::Task<void> runChooseOrder();

    std::unique_ptr<MembershipSupportFormState> m_state;
    QPointer<PageNavigation> m_navigation;
    MembershipPurchaseScaffold *m_frame = nullptr;
    QWidget *m_top = nullptr;
    QVBoxLayout *m_topRows = nullptr;
    QWidget *m_fieldCard = nullptr;
    QPlainTextEdit *m_field = nullptr;
    NuvoLabel *m_counter = nullptr;
    NuvoLabel *m_validation = nullptr;
    QWidget *m_bottom = nullptr;
    QVBoxLayout *m_bottomRows = nullptr;
    MembershipReadLifecycle *m_lifecycle = nullptr;
    const MembershipSupportFormController *m_lifecycleFor = nullptr;
    bool m_syncing = false;
    bool m_renderScheduled = false;
};

#pragma once

#include "components/membership/membership_purchase_scaffold.h"
#include "pages/membership/membership_order_screen_body.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

class MembershipOrderDetailState;
class MembershipOrderFacts;
class MembershipReadFeedback;
class MembershipReadLifecycle;
class PageNavigation;
class QPushButton;
class QVBoxLayout;

// The help page for one order: "/membership/help?order_id=…".
[[nodiscard]] QString membershipOrderHelpPath(const QString &orderId);

// "订单详情": one order as verified facts, a one-line conclusion with its explanation and the one primary action
// its state allows, with links to its purchase progress, its support requests and purchase help. Without a
// verified read it shows no order number and no amount.
class MembershipOrderDetailPage final : public QWidget {
    Q_OBJECT

public:
    MembershipOrderDetailPage(std::shared_ptr<MembershipOrderDetailState> holder, QWidget *parent = nullptr);
    ~MembershipOrderDetailPage() override;

    // The router's navigation, which the page leaves and opens others through.
    void setNavigation(PageNavigation *navigation);
    // Follows a new holder (another account or controller): a fresh lifecycle, no order shown until it reads.
    void setHolder(std::shared_ptr<MembershipOrderDetailState> holder);
    [[nodiscard]] const std::shared_ptr<MembershipOrderDetailState> &holder() const { return m_holder; }

    [[nodiscard]] MembershipPurchaseScaffold *scaffold() const { return m_scaffold; }
    [[nodiscard]] MembershipReadLifecycle *lifecycle() const { return m_lifecycle; }
    [[nodiscard]] MembershipReadFeedback *feedback() const { return m_feedback; }
    [[nodiscard]] MembershipOrderFacts *facts() const { return m_facts; }
    [[nodiscard]] QPushButton *primaryButton() const { return m_primary; }
    // Titles of the notices shown, top to bottom, each as "title\nbody".
    [[nodiscard]] const QStringList &notices() const { return m_body.notices(); }
    // Runs the link of that title ("查看原单进度", "本单支持记录", "这笔订单需要帮助").
    void openLink(const QString &title);

private:
    // The page is the current route (or has no navigation).
    [[nodiscard]] bool isShown() const;
    void openLocation(const QString &location);
    void follow();
    void render();
    void runPrimary();
    QCoro::Task<void> openOriginalConfirmation();
    QCoro::Task<void> openRepurchaseConfirmation();

    std::shared_ptr<MembershipOrderDetailState> m_holder;
    QPointer<PageNavigation> m_navigation;
    MembershipPurchaseScaffold *m_scaffold = nullptr;
    MembershipReadLifecycle *m_lifecycle = nullptr;
    MembershipOrderScreenBody m_body;
    MembershipReadFeedback *m_feedback = nullptr;
    MembershipOrderFacts *m_facts = nullptr;
    QPushButton *m_primary = nullptr;
    QMetaObject::Connection m_holderChanged;
};

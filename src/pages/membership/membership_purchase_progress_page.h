#pragma once

#include "pages/membership/membership_order_detail_page.h"

class MembershipPurchaseProgressState;
class PageNavigation;

// "开通进度": one purchase from payment to its final order. It says what is known, keeps the user from paying
// twice, offers the one useful next step and, once the membership is confirmed active, points to the member
// features (and, asked to, returns to the membership center by itself).
class MembershipPurchaseProgressPage final : public QWidget {
    Q_OBJECT

public:
    MembershipPurchaseProgressPage(std::shared_ptr<MembershipPurchaseProgressState> holder, QWidget *parent = nullptr);
    ~MembershipPurchaseProgressPage() override;

    // The router's navigation, which the page leaves and opens others through.
    void setNavigation(PageNavigation *navigation);
    void setHolder(std::shared_ptr<MembershipPurchaseProgressState> holder);
    [[nodiscard]] const std::shared_ptr<MembershipPurchaseProgressState> &holder() const { return m_holder; }

    [[nodiscard]] MembershipPurchaseScaffold *scaffold() const { return m_scaffold; }
    [[nodiscard]] MembershipReadFeedback *feedback() const { return m_feedback; }
    [[nodiscard]] MembershipOrderFacts *facts() const { return m_facts; }
    [[nodiscard]] QPushButton *primaryButton() const { return m_primary; }
    [[nodiscard]] const QString &heading() const { return m_heading; }
    [[nodiscard]] const QStringList &notices() const { return m_body.notices(); }
    // The labels of the buttons and rows under the primary button, top to bottom.
    [[nodiscard]] const QStringList &links() const { return m_links; }
    void openLink(const QString &title);

private:
    // The page is the current route (or has no navigation).
    [[nodiscard]] bool isShown() const;
    void openLocation(const QString &location);
    void follow();
    void render();
    void runPrimary();
    QCoro::Task<void> openOriginalConfirmation();
    void addButton(const QString &label, std::function<void()> action, bool enabled = true);
    void addRow(const QString &title, const std::optional<QString> &subtitle = std::nullopt);

    std::shared_ptr<MembershipPurchaseProgressState> m_holder;
    QPointer<PageNavigation> m_navigation;
    MembershipPurchaseScaffold *m_scaffold = nullptr;
    MembershipReadLifecycle *m_lifecycle = nullptr;
    MembershipOrderScreenBody m_body;
    MembershipReadFeedback *m_feedback = nullptr;
    MembershipOrderFacts *m_facts = nullptr;
    QPushButton *m_primary = nullptr;
    QString m_heading;
    QStringList m_links;
    QMetaObject::Connection m_holderChanged;
};

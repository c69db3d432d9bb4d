#pragma once

#include "api/membership/membership_money.h"
#include "api/membership/membership_status.h"
#include "viewmodels/common/screen_state_holder.h"

#include <QList>
#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class MembershipDisplayCatalogStore;
class MembershipPurchaseController;
class PageNavigation;
class ProviderContainer;
class QWidget;

// One plan button of the membership center: its label and display price, whether it is the chosen plan and whether
// it can be pressed.
struct MembershipCenterPlan final {
    QString code;
    QString label;
    std::optional<MembershipMoney> price; // none: no display price for the plan
    bool selected = false;
    bool enabled = false;

    friend bool operator==(const MembershipCenterPlan &, const MembershipCenterPlan &) = default;
};

// The row that leads back to a purchase or restore still being checked, when there is one.
struct MembershipCenterProgressRow final {
    QString title;
    std::optional<QString> subtitle;
    QString path;

    friend bool operator==(const MembershipCenterProgressRow &, const MembershipCenterProgressRow &) = default;
};

// What the membership center shows, worked out from the purchase controller, the display catalog store and the
// module's entry switches.
struct MembershipCenterView final {
    std::optional<MembershipStatus> status;
    bool statusVerified = false;
    bool statusLoading = false;
    bool refreshing = false;
    std::optional<QString> message;
    std::optional<MembershipCenterProgressRow> progressRow;
    bool benefitRows = false;
    bool catalogLoading = false;
    std::optional<QString> catalogMessage;
    QList<MembershipCenterPlan> plans;
    QString checkoutLabel;
    bool checkoutEnabled = false;
    bool ordersRow = false;
    bool purchaseEntryNotice = false;
    bool opening = false;
};

// The membership center's holder: follows the session's purchase controller and display catalog store (a new one
// of either after a sign-in replaces the old), lets the user choose a plan and opens the checkout only after the
// display price was read again and still matches. On this desktop the checkout stays closed (purchases run only in
// the native iOS app), so the center shows status, plans and prices.
class MembershipCenterState final : public ScreenStateHolder<MembershipCenterView> {
    Q_OBJECT

public:
    explicit MembershipCenterState(ProviderContainer &container, QObject *parent = nullptr);
    ~MembershipCenterState() override;

    // What opening the checkout needs of the screen: the router's navigation and the screen's page on it (the
    // checkout opens only while that page is shown, as a guarded push on its stack, waiting until the checkout
    // closes; without a navigation the page counts as shown), and showing a problem in the dialog "暂时无法购买"
    // until it is closed.
    void setCheckoutNavigation(
        PageNavigation *navigation, const QWidget *page, std::function<QCoro::Task<void>(QString problem)> showProblem);

    [[nodiscard]] const std::shared_ptr<MembershipPurchaseController> &controller() const { return m_controller; }
    [[nodiscard]] const std::shared_ptr<MembershipDisplayCatalogStore> &store() const { return m_store; }
    // Raised each time another controller is followed: the screen keys its read lifecycle by it.
    [[nodiscard]] quint64 controllerGeneration() const { return m_controllerGeneration; }

    // Reads the display prices and the membership for display, together.
    QCoro::Task<void> refresh();
    void retryMembership();
    void retryCatalog();
    [[nodiscard]] quint64 startObservation(std::function<bool()> visible);
    void stopObservation(quint64 token);

    // The plan buttons and the checkout button.
    void selectPlan(const QString &code);
    QCoro::Task<void> openCheckout();

    // The plan codes in display order with their labels.
    [[nodiscard]] static QList<std::pair<QString, QString>> plans();
    // The checkout location of a plan: "/membership/purchase?cycle=month".
    [[nodiscard]] static QString checkoutLocation(const QString &plan);

protected:
    void showActionError(const QString &) override { }

private:
    void followController(std::shared_ptr<MembershipPurchaseController> controller);
    void followStore(std::shared_ptr<MembershipDisplayCatalogStore> store);
    void update();
    void setOpening(bool opening);
    [[nodiscard]] QString selectedPlan() const;
    QCoro::Task<void> openCheckoutOffIos();
    QCoro::Task<void> openCheckoutOnIos();
    [[nodiscard]] bool routeShown() const;
    QCoro::Task<void> pushCheckout(QString location);

    ProviderContainer &m_container;
    std::shared_ptr<MembershipPurchaseController> m_controller;
    std::shared_ptr<MembershipDisplayCatalogStore> m_store;
    QMetaObject::Connection m_controllerChanged;
    QMetaObject::Connection m_storeChanged;
    quint64 m_controllerGeneration = 0;
    QPointer<PageNavigation> m_navigation;
    QPointer<const QWidget> m_page;
    std::function<QCoro::Task<void>(QString problem)> m_showProblem;
    bool m_opening = false;
    // On iOS: the plan last pressed, kept for the controller it was pressed with even when that refused it.
    std::optional<QString> m_pendingPlan;
};

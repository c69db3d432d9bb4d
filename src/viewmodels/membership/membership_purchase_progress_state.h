#pragma once

#include "viewmodels/membership/membership_order_detail_state.h"

// What "开通进度" shows, published after every change of the read, the controller or its purchase engine.
struct MembershipPurchaseProgressView final {
    std::optional<MembershipPurchaseOrder> order;
    bool foreign = false; // another original than this order is held: the order is read on request only
    bool fresh = false;
    bool activeConfirmed = false;
    bool deliveredVerified = false;
    // Once a verified, delivered, unrefunded order of this page was seen, back leads to the center.
    bool backToCenter = false;
    bool applePendingRequest = false;
    std::optional<QString> helpOrderId;
    MembershipOrderState displayState = MembershipOrderState::paymentUncertain;
    bool plainPurchase = true;
    bool canViewConfirmation = false;
    bool canRepurchase = false;
    // The heading without an order, by the journal; none where the label of displayState heads the page.
    std::optional<QString> headingWithoutOrder;
    QString noticeTitle;
    QString noticeBody;
    MembershipOrderPrimary primary;
    bool loading = false;
    std::optional<QString> feedbackMessage;
    // "原订单待同步"'s body for an order that is not fresh, else none.
    std::optional<QString> unsyncedBody;
    // "重试支付准备" or "重试订单确认" when the original's stored write can be repeated, else none.
    std::optional<QString> retryLabel;
    bool showsIntervals = false;
};

// The holder behind "开通进度": one purchase followed from payment to its final order. An order the controller
// owns, or no order at all, comes from the purchase coordinator and is observed; any other order is foreign and
// read from the server on request only.
class MembershipPurchaseProgressState final : public StateHolder<MembershipPurchaseProgressView> {
    Q_OBJECT

public:
    // read: the order's orderDetailProvider member, given with an order id (a foreign order is read through it).
    MembershipPurchaseProgressState(std::optional<QString> orderId, bool returnToCenter,
        std::shared_ptr<OrderDetailRead> read, std::shared_ptr<MembershipPurchaseController> controller, bool signedIn);
    ~MembershipPurchaseProgressState() override;

    [[nodiscard]] const std::optional<QString> &orderId() const { return m_orderId; }
    [[nodiscard]] bool returnToCenter() const { return m_returnToCenter; }
    [[nodiscard]] const std::shared_ptr<MembershipPurchaseController> &controller() const { return m_controller; }
    [[nodiscard]] QCoro::Task<void> refresh();
    [[nodiscard]] QCoro::Task<void> reconcile();
    [[nodiscard]] QCoro::Task<void> retryOriginal();
    [[nodiscard]] QCoro::Task<bool> prepareOriginalConfirmation();
    // A confirmed active purchase asks to return to the center; true once, when the page should schedule it.
    [[nodiscard]] bool takeReturnRequest();
    // The scheduled return may still go: the same order, confirmed active, the controller idle.
    [[nodiscard]] bool returnStillDue() const;

    [[nodiscard]] QVariant startObservation(std::function<bool()> visible);
    void stopObservation(const QVariant &token);
    // Keeps the provider member of the read alive as long as this holder.
    void keepRead(ProviderSubscription subscription) { m_readKept = std::move(subscription); }

private:
    void update();
    [[nodiscard]] MembershipPurchaseProgressView shown() const;
    [[nodiscard]] bool foreign() const;
    [[nodiscard]] std::optional<MembershipPurchaseOrder> order() const;
    [[nodiscard]] bool fresh() const;
    [[nodiscard]] bool activeConfirmed() const;
    [[nodiscard]] bool deliveredVerified() const;
    [[nodiscard]] bool applePendingRequest() const;
    [[nodiscard]] std::optional<QString> helpOrderId() const;
    [[nodiscard]] MembershipOrderState displayState() const;
    [[nodiscard]] bool plainPurchase() const;
    [[nodiscard]] bool canViewConfirmation() const;
    [[nodiscard]] bool canRepurchase() const;
    [[nodiscard]] std::optional<QString> headingWithoutOrder() const;
    [[nodiscard]] QString noticeTitle() const;
    [[nodiscard]] QString noticeBody() const;
    [[nodiscard]] MembershipOrderPrimary primary() const;
    [[nodiscard]] bool loading() const;
    [[nodiscard]] std::optional<QString> feedbackMessage() const;
    [[nodiscard]] std::optional<QString> unsyncedBody() const;
    [[nodiscard]] std::optional<QString> retryLabel() const;
    [[nodiscard]] bool showsIntervals() const;
    [[nodiscard]] std::optional<QString> journalStage() const;
    [[nodiscard]] const MembershipStatus *currentMembership() const;

    std::optional<QString> m_orderId;
    bool m_returnToCenter;
    std::shared_ptr<MembershipPurchaseController> m_controller;
    bool m_signedIn;
    std::shared_ptr<OrderDetailRead> m_read; // the foreign order's reads; none without an order id
    ProviderSubscription m_readKept;
    bool m_confirmed = false;
    bool m_returnScheduled = false;
    std::optional<QString> m_returnOrderId;
};

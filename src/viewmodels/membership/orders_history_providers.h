#pragma once

#include "api/membership/membership_purchase_order.h"
#include "providers/notifier_provider.h"
#include "viewmodels/membership/membership_order_read.h"
#include "viewmodels/membership/orders_history_controller.h"

#include <QSet>

// The order lists of one session identity: passes an order one list re-read and a denial one list met to the
// others, so the tabs of the history never contradict each other.
class OrdersHistoryGroup final {
public:
    void add(OrdersHistoryController *controller) { m_controllers.insert(controller); }
    void remove(OrdersHistoryController *controller) { m_controllers.remove(controller); }
    void updateOrder(const OrdersHistoryController *source, const MembershipPurchaseOrder &order);
    void deny(const OrdersHistoryController *source, const ApiException &denial);

private:
    [[nodiscard]] QList<OrdersHistoryController *> othersThan(const OrdersHistoryController *source) const;

    QSet<OrdersHistoryController *> m_controllers;
};

// The session scope membership holders compare after every wait: the identity, the environment, the API base
// URL and the channel.
[[nodiscard]] PurchaseSessionScope membershipSessionScope(const SessionIdentity &identity);

// One new group per session identity.
extern const Provider<std::shared_ptr<OrdersHistoryGroup>> ordersHistoryGroupProvider;
// One order list per filter and session identity, in the identity's group, without read-access recovery.
extern const NotifierProviderFamily<OrdersHistoryController, OrderHistoryFilter> ordersHistoryControllersProvider;
// One order of the signed-in user, read when a screen asks (reload()), keeping its last known facts only through
// transient failures; signed out it fails with "请登录后查看购买记录". The order detail and purchase progress
// screens of one order read the same one; a new session identity makes a new one with nothing known.
extern const NotifierProviderFamily<OrderDetailRead, QString> orderDetailProvider;

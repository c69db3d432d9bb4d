/*
 * Builds the order history lists for each filter and links the lists of one session, so that what
 * one list learns from the server reaches its siblings. A list reports through the callbacks set
 * here; the group takes a snapshot of the other usable lists and applies the order or the denial
 * to each one still registered. The group holds plain pointers without owning them, so every list
 * must be removed from it on disposal. A changed session identity rebuilds the group and the
 * lists, because their providers watch it.
 */
#include "viewmodels/membership/orders_history_providers.h"

#include "api/membership/membership_purchase_repository.h"
#include "config/app_config.h"
#include "platform/session/session_providers.h"
#include "providers/provider_container.h"

QList<OrdersHistoryController *> OrdersHistoryGroup::othersThan(const OrdersHistoryController *source) const
{
    // A snapshot: lists may join or leave while an update is passed on.
    QList<OrdersHistoryController *> others;
    // The source is left out because it already holds the news. A disposed list, or one built for
    // an earlier scope, is left out too.
    for (OrdersHistoryController *controller : m_controllers) {
        if (controller != source && !controller->disposed() && controller->isCurrent())
            others.append(controller);
    }
    return others;
}

void OrdersHistoryGroup::updateOrder(const OrdersHistoryController *source, const MembershipPurchaseOrder &order)
{
    for (OrdersHistoryController *controller : othersThan(source)) {
        // Applying the order to one list may remove another that is still in the snapshot. The
        // lookup compares only the pointer's value, so a removed list is skipped before anything
        // dereferences it.
        if (m_controllers.contains(controller))
            controller->applyUpdatedOrder(order);
    }
}

void OrdersHistoryGroup::deny(const OrdersHistoryController *source, const ApiException &denial)
{
    for (OrdersHistoryController *controller : othersThan(source)) {
        // Same membership check as in updateOrder(), since hiding one list's rows can also make
        // lists leave.
        if (m_controllers.contains(controller))
            controller->applyDenial(denial);
    }
}

PurchaseSessionScope membershipSessionScope(const SessionIdentity &identity)
{
    const AppConfig &config = AppConfig::current();
    return { identity, config.environment, config.apiBaseUrl(), config.channel.trimmed() };
}

const Provider<std::shared_ptr<OrdersHistoryGroup>> ordersHistoryGroupProvider
    = Provider<std::shared_ptr<OrdersHistoryGroup>>::autoDispose("ordersHistoryGroupProvider", [](Ref &ref) {
          (void)ref.watch(sessionIdentityProvider);
          return std::make_shared<OrdersHistoryGroup>();
      });

const NotifierProviderFamily<OrdersHistoryController, OrderHistoryFilter> ordersHistoryControllersProvider
    = NotifierProviderFamily<OrdersHistoryController, OrderHistoryFilter>::autoDispose(
        "ordersHistoryControllersProvider",
        [](Ref &ref, const OrderHistoryFilter &filter) -> std::shared_ptr<OrdersHistoryController> {
            const SessionIdentity identity = ref.watch(sessionIdentityProvider);
            // Lists of different filters meet here: under the same identity they watch the same
            // group.
            const std::shared_ptr<OrdersHistoryGroup> group = ref.watch(ordersHistoryGroupProvider);
            OrdersHistoryController::Options options;
            options.repository = ref.watch(membershipPurchaseRepositoryProvider);
            options.filter = filter;
            options.scope = membershipSessionScope(identity);
            ProviderContainer *container = &ref.container();
            // Reads the identity at each call instead of capturing it. A captured one would always
            // equal options.scope, and isCurrent() could never notice a change of account.
            options.scopeReader
                = [container] { return membershipSessionScope(container->read(sessionIdentityProvider)); };
            options.signedIn = identity.hasAuthenticatedUser();
            auto controller = std::make_shared<OrdersHistoryController>(std::move(options));
            OrdersHistoryController *raw = controller.get();
            const std::weak_ptr<OrdersHistoryGroup> weakGroup = group;
            // Set after construction: the callbacks name this list as their source.
            controller->setGroupCallbacks(
                [weakGroup, raw](const ApiException &denial) {
                    // Once the group is gone the report has no receivers and is dropped.
                    if (const auto owner = weakGroup.lock())
                        owner->deny(raw, denial);
                },
                [weakGroup, raw](const MembershipPurchaseOrder &order) {
                    if (const auto owner = weakGroup.lock())
                        owner->updateOrder(raw, order);
                });
            group->add(raw);
            const std::weak_ptr<OrdersHistoryController> weak = controller;
            // The list leaves the group before it is disposed, so no update is passed to it from
            // then on. The callback holds it weakly and therefore does not prolong its life.
            ref.onDispose([weakGroup, weak, raw] {
                if (const auto owner = weakGroup.lock())
                    owner->remove(raw);
                if (const auto target = weak.lock())
                    target->dispose();
            });
            return controller;
        });

const NotifierProviderFamily<OrderDetailRead, QString> orderDetailProvider
    = NotifierProviderFamily<OrderDetailRead, QString>::autoDispose(
        "orderDetailProvider", [](Ref &ref, const QString &orderId) -> std::shared_ptr<OrderDetailRead> {
            const SessionIdentity identity = ref.watch(sessionIdentityProvider);
            return std::make_shared<OrderDetailRead>(
                orderId, ref.watch(membershipPurchaseRepositoryProvider), identity.hasAuthenticatedUser());
        });

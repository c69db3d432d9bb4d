#pragma once

#include "pages/membership/membership_support_scaffold.h"
#include "providers/provider_subscription.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class AppRouter;
class MembershipPurchaseScaffold;
class MembershipSupportFormController;

// "/membership/support-receipt" ("order_id" and "request_id" optional): "支持处理状态", what became of the last
// submission of the form of that key. The service's receipt (request id, time, order) with the way to its
// detail; while a command waits for its answer, the check and, when the service did not know the operation, the
// resend of the same command; the history and the way back to the draft. It shares the form's controller and keeps
// it alive while open.
class MembershipSupportReceiptPage final : public QWidget {
    Q_OBJECT

public:
    using ControllerSource = std::function<std::shared_ptr<MembershipSupportFormController>()>;

    MembershipSupportReceiptPage(std::optional<QString> orderId, std::optional<QString> requestId, ControllerSource source,
        ProviderSubscription keepAlive, QPointer<AppRouter> router, QWidget *parent = nullptr);
    ~MembershipSupportReceiptPage() override;

    [[nodiscard]] MembershipSupportFormController *controller() const { return m_holder.get().get(); }
    [[nodiscard]] MembershipPurchaseScaffold *scaffold() const { return m_scaffold; }

    // Where "返回草稿" leads when there is nothing to pop: the form of the page's key.
    [[nodiscard]] QString draftLocation() const;

private:
    void render();
    void backToDraft();

    std::optional<QString> m_orderId;
    std::optional<QString> m_requestId;
    ProviderSubscription m_keepAlive;
    QPointer<AppRouter> m_router;
    MembershipSupportHolder<MembershipSupportFormController> m_holder;
    MembershipPurchaseScaffold *m_scaffold = nullptr;
    MembershipSupportSections *m_sections = nullptr;
};

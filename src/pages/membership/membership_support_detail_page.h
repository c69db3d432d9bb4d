#pragma once

#include "pages/membership/membership_support_scaffold.h"
#include "providers/provider_subscription.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class AppRouter;
class MembershipPurchaseScaffold;
class MembershipSupportDetailState;

// "/membership/support/:request_id": "支持处理详情", one accepted question with its replies in service order, the
// supplement button while the service asks for more (usable only once the latest refresh confirmed the question),
// the original order and "刷新原请求". Reads each time it becomes the current screen.
class MembershipSupportDetailPage final : public QWidget {
    Q_OBJECT

public:
    using ControllerSource = std::function<std::shared_ptr<MembershipSupportDetailState>()>;

    MembershipSupportDetailPage(
        ControllerSource source, ProviderSubscription keepAlive, QPointer<AppRouter> router, QWidget *parent = nullptr);
    ~MembershipSupportDetailPage() override;

    [[nodiscard]] MembershipSupportDetailState *controller() const { return m_holder.get().get(); }
    [[nodiscard]] MembershipPurchaseScaffold *scaffold() const { return m_scaffold; }

    // "支持回复" (staff_reply), "我的补充" (user_supplement), else "我的问题".
    [[nodiscard]] static QString updateHeading(const QString &kind);

private:
    void render();
    void open(const QString &location);

    ProviderSubscription m_keepAlive;
    QPointer<AppRouter> m_router;
    MembershipSupportHolder<MembershipSupportDetailState> m_holder;
    MembershipPurchaseScaffold *m_scaffold = nullptr;
    MembershipSupportSections *m_sections = nullptr;
};

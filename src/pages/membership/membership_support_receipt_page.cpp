/*
 * Draws what became of a form's last submission, from the state of the controller it shares with
 * that form. Each change of that state rebuilds the sections: feedback, then a receipt card, a
 * pending check or a plain notice, then the ways onward. Button actions go back to the controller,
 * whose next change draws the page again. The page's own ids serve the wording and the way back to
 * the draft.
 */
#include "pages/membership/membership_support_receipt_page.h"

#include "async/fire_and_forget.h"
#include "components/membership/membership_card.h"
#include "components/membership/membership_navigation_row.h"
#include "components/membership/membership_purchase_scaffold.h"
#include "components/membership/membership_shared_views.h"
#include "components/membership/membership_view_style.h"
#include "constants/routes/app_routes.h"
#include "pages/membership/membership_support_scaffold.h"
#include "routes/app_router.h"
#include "utils/text.h"
#include "viewmodels/membership/membership_support_form_controller.h"

#include <QPushButton>
#include <QVBoxLayout>

// The subscription is declared before the holder, so it is in place when the holder first calls
// the source. On destruction the order is reversed: the holder disconnects before the subscription
// is released, so a disposal that follows no longer reaches this page.
MembershipSupportReceiptPage::MembershipSupportReceiptPage(std::optional<QString> orderId, std::optional<QString> requestId,
    ControllerSource source, ProviderSubscription keepAlive, QPointer<AppRouter> router, QWidget *parent)
    : QWidget(parent)
    , m_orderId(std::move(orderId))
    , m_requestId(std::move(requestId))
    , m_keepAlive(std::move(keepAlive))
    , m_router(std::move(router))
    , m_holder(this, std::move(source))
{
    setObjectName(QStringLiteral("membership-support-receipt-page"));
    m_sections = new MembershipSupportSections;
    // Uses the member, as the router parameter has already been moved from.
    m_scaffold = membershipSupportScaffold(QStringLiteral("支持处理状态"), { m_sections }, m_router);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_scaffold);
    // Comes last because follow() renders at once and render() needs the sections.
    m_holder.follow([this] { render(); });
}

MembershipSupportReceiptPage::~MembershipSupportReceiptPage() = default;

QString MembershipSupportReceiptPage::draftLocation() const
{
    // The request id wins when both are set, since a supplement has its own form path. With order
    // id "A1" alone the result is "/membership/help?order_id=A1". The id is encoded so that a
    // character such as "&" cannot end the value early.
    if (m_requestId)
        return AppRoutes::membershipSupportAppendPath(*m_requestId);
    if (m_orderId)
        return QStringLiteral("/membership/help?order_id=") + Text::encodeUriComponent(*m_orderId);
    return QStringLiteral("/membership/help");
}

void MembershipSupportReceiptPage::render()
{
    const MembershipSupportFormController &form = *controller();
    const MembershipSupportFormSnapshot &published = form.state();
    const std::weak_ptr<MembershipSupportFormController> weak = m_holder.get();
    QList<QWidget *> views;
    if (published.loading || published.errorMessage)
        views.append(new MembershipReadFeedback(published.loading, published.errorMessage));
    const bool authorized = form.authorized();
    const std::optional<SupportReceipt> &receipt = published.receipt;
    // A receipt is shown only together with authorization; a receipt without it falls to the plain
    // notice. With authorization, no receipt and a pending command, the check is offered instead,
    // so the user settles that submission rather than sending the question again.
    if (!receipt || !authorized) {
        if (!authorized || !published.pendingCommand) {
            views.append(new MembershipNotice(QStringLiteral("尚未取得这次接收结果"),
                QStringLiteral("当前不会发送新的问题。可到我的购买支持核对已受理记录；本地草稿不代表已受理。")));
        } else {
            views.append(new MembershipNotice(QStringLiteral("正在确认是否已接收"),
                QStringLiteral("说明已保留，先核对这次提交，请勿重复创建同一个问题。没有可信接收结果时不展示受理编号。")));
            views.append(membershipSupportButton(QStringLiteral("核对原请求"), !published.submitting,
                QStringLiteral("membership-support-receipt-recheck"), [weak] {
                    if (const auto controller = weak.lock())
                        fireAndForget(controller->recheck());
                }));
            // Resending is offered only when the controller allows it; the check above is there
            // for every pending command.
            if (form.canRetryOriginal()) {
                views.append(membershipSupportButton(QStringLiteral("原样重试本次提交"), !published.submitting,
                    QStringLiteral("membership-support-receipt-retry"), [weak] {
                        if (const auto controller = weak.lock())
                            fireAndForget(controller->retryOriginal());
                    }));
            }
        }
    } else {
        views.append(new MembershipNotice(m_requestId ? QStringLiteral("补充已接收") : QStringLiteral("问题已受理"),
            QStringLiteral("以下编号和时间来自服务端接收结果。")));
        auto *facts = new QWidget;
        auto *lines = new QVBoxLayout(facts);
        lines->setContentsMargins(0, 0, 0, 0);
        lines->setSpacing(MembershipViewStyle::standard().subtitleGap * 2);
        lines->addWidget(new MembershipFact(QStringLiteral("受理编号"), receipt->requestId, facts));
        lines->addWidget(new MembershipFact(QStringLiteral("受理时间"), membershipDate(receipt->receivedAt), facts));
        if (published.orderId)
            lines->addWidget(new MembershipFact(QStringLiteral("关联订单"), *published.orderId, facts));
        auto *card = new MembershipCard(facts, false);
        card->setObjectName(QStringLiteral("membership-support-receipt-card"));
        views.append(card);
        // Taken from the receipt because a new question has no request id in the page's own key.
        // The callbacks hold a copy of the path, since the receipt is a reference into state that
        // may change before the click.
        const QString detail = AppRoutes::membershipSupportRequestPath(receipt->requestId);
        views.append(membershipSupportButton(QStringLiteral("查询处理结果"), true, QStringLiteral("membership-support-receipt-detail"),
            [this, detail] { membershipSupportOpen(m_router, this, detail); }));
    }
    // Leads to the history of the linked order when the state has one, otherwise to the history
    // without an order.
    if (authorized) {
        const QString history = AppRoutes::membershipSupportHistoryPath(published.orderId);
        MembershipNavigationRowOptions row;
        row.title = QStringLiteral("我的购买支持");
        row.settingsStyle = true;
        row.onTap = [this, history] { membershipSupportOpen(m_router, this, history); };
        views.append(new MembershipNavigationRow(std::move(row)));
    }
    views.append(membershipSupportButton(
        QStringLiteral("返回草稿"), true, QStringLiteral("membership-support-receipt-back"), [this] { backToDraft(); }));
    m_sections->replace(views);
}

void MembershipSupportReceiptPage::backToDraft()
{
    if (!m_router)
        return;
    const QWidget *shown = m_router->currentPage();
    // Popping acts on the page on top, so it is used only when that is this page or a widget
    // containing it. If the receipt was opened directly and nothing can be popped, the draft
    // location takes its place instead.
    if (shown && (shown == this || shown->isAncestorOf(this)) && m_router->canPopNow()) {
        m_router->pop();
        return;
    }
    m_router->replace(draftLocation());
}

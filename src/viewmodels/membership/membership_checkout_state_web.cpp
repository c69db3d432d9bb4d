// The checkout's agreement box and, on the web, its confirmation. On the web the screen keeps an agreement of its
// own, bound to everything it was given for (controller, epoch, account, plan, display price, legal revisions):
// any change withdraws it, and "确认购买" only ever points to the iOS app.

#include "viewmodels/membership/membership_checkout_state.h"

#include "providers/async_value.h"
#include "services/legal/membership_purchase_legal_documents.h"
#include "services/payment/purchase_coordinator.h"
#include "viewmodels/membership/membership_checkout_dialogs.h"
#include "viewmodels/membership/membership_checkout_payment.h"
#include "viewmodels/membership/membership_purchase_controller.h"
#include "viewmodels/membership/membership_purchase_controller_availability.h"
#include "viewmodels/membership/membership_purchase_controller_checkout.h"

// Only a settled value counts: while the documents load or have failed, the held versions become
// empty, which leaves webAgreementSignature() without a result and agreementEnabled() false on the
// web.
void MembershipCheckoutState::setLegalDocuments(const AsyncValue<MembershipPurchaseLegalDocuments> &documents)
{
    std::optional<QList<std::pair<QString, QString>>> versions;
    if (documents.hasValue() && !documents.isLoading() && !documents.hasError())
        versions = documents.value().versions();
    // Documents rebuilt with the same types and revisions end here, so they cause no changed()
    // call.
    if (versions == m_legalVersions)
        return;
    m_legalVersions = std::move(versions);
    changed();
}

// Gathers afresh, on each call, everything the web agreement is bound to, so that comparing two
// results shows whether anything moved in between. Off the web, or without settled legal versions,
// there is nothing to agree to.
std::optional<MembershipCheckoutWebAgreementSignature> MembershipCheckoutState::webAgreementSignature() const
{
    if (!m_context.isWeb() || !m_legalVersions)
        return std::nullopt;
    MembershipCheckoutWebAgreementSignature signature;
    signature.controller = m_controllerCount;
    signature.epoch = m_context.controller->coordinator().state().privateEpoch;
    signature.identity = m_context.identityNow();
    signature.planCode = m_context.controller->context().selectedCycle;
    signature.price = m_context.priceSignature(signature.planCode);
    // Pairs of another type are skipped, and a type that is absent leaves its revision at the
    // default.
    for (const auto &[type, revision] : *m_legalVersions) {
        if (type == MembershipPurchaseLegalDocuments::typeName(MembershipPurchaseLegalType::terms))
            signature.termsRevision = revision;
        else if (type == MembershipPurchaseLegalDocuments::typeName(MembershipPurchaseLegalType::privacy))
            signature.privacyRevision = revision;
    }
    return signature;
}

// Replaces the held signature and clears the tick on any difference, including a change to or from
// none. A price that goes from A to B and back to A, with the gate run at each step, still leaves
// the box unticked.
void MembershipCheckoutState::gateWebAgreement()
{
    std::optional<MembershipCheckoutWebAgreementSignature> signature = webAgreementSignature();
    if (signature == m_webSignature)
        return;
    m_webSignature = std::move(signature);
    m_webAgreed = false;
}

// On iOS the controller's context holds the agreement, on the web m_webAgreed does, and elsewhere
// the box is never ticked.
bool MembershipCheckoutState::agreementChecked() const
{
    if (m_context.isIos())
        return m_context.controller->context().agreementsAccepted;
    return m_context.isWeb() && m_webAgreed;
}

bool MembershipCheckoutState::agreementEnabled() const
{
    if (m_context.isIos())
        return m_context.controller->availability().hasReadablePurchaseTerms()
            && !m_context.controller->availability().busy() && !m_payment->working();
    return m_context.isWeb() && m_legalVersions && !m_context.controller->availability().busy()
        && !m_payment->working();
}

void MembershipCheckoutState::setAgreements(bool accepted)
{
    // The enabled test is repeated here, so a tap that arrives after work has begun changes
    // nothing.
    if (!agreementEnabled())
        return;
    if (m_context.isIos()) {
        m_context.controller->checkout().setAgreements(accepted);
        return;
    }
    // An agreement counts only for what the screen showed when it was given.
    if (!m_context.ownsVisibleRoute() || !m_webSignature)
        return;
    if (webAgreementSignature() != m_webSignature) {
        changed(); // something changed unannounced: the gate withdraws what was shown
        return;
    }
    m_webAgreed = accepted;
    changed();
}

QCoro::Task<void> MembershipCheckoutState::confirmOnWeb()
{
    if (!m_context.isWeb() || !m_context.ownsVisibleRoute())
        co_return;
    // The signature is computed again instead of relying on m_webAgreed alone, because a change
    // may not have passed the gate yet. If the box was ticked at terms revision 3 and the terms
    // now stand at 4, the user is asked to read and agree first.
    const bool current = m_webAgreed && m_webSignature && webAgreementSignature() == m_webSignature;
    MembershipCheckoutDialog dialog;
    dialog.primaryLabel = QStringLiteral("我知道了");
    if (current) {
        dialog.title = QStringLiteral("请使用 iOS App 购买");
        dialog.text = QStringLiteral(
            "当前浏览器可查看会员周期、价格和协议。实际购买请前往原生 iOS App，并在 App 内核对价格及协议后确认支付。");
    } else {
        dialog.title = QStringLiteral("请先阅读协议");
        dialog.text = QStringLiteral("请先阅读并勾选同意会员协议、购买说明与隐私政策，再继续。");
    }
    (void)co_await m_payment->showPaymentDialog(std::move(dialog));
}

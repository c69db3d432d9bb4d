/*
 * Publishes one legal document as screen state. The shared documents provider is the only source:
 * its listener runs update(), which builds a new state from the provider's AsyncValue and passes
 * it to setState. retry() hands nothing back itself; it only announces a stale change on the bus,
 * and any result arrives through that listener.
 */
#include "viewmodels/membership/membership_legal_document_view_model.h"

#include "providers/changes/entity_change_bus.h"
#include "providers/changes/entity_change_providers.h"
#include "providers/changes/stale_change.h"
#include "providers/provider_container.h"

MembershipLegalDocumentViewModel::MembershipLegalDocumentViewModel(
    ProviderContainer &container, MembershipPurchaseLegalType document, QObject *parent)
    : ScreenStateHolder(MembershipLegalDocumentState {}, {}, std::chrono::milliseconds(0), {}, parent)
    , m_container(container)
    , m_document(document)
{
    container.listen(this, membershipPurchaseLegalDocumentsProvider, [this](const auto &, const auto &) { update(); });
    // Takes what the provider already holds, without waiting for its next change.
    update();
}

MembershipLegalDocumentViewModel::~MembershipLegalDocumentViewModel() = default;

void MembershipLegalDocumentViewModel::showActionError(const QString &)
{
}

QString MembershipLegalDocumentViewModel::title() const
{
    return m_document == MembershipPurchaseLegalType::terms ? QStringLiteral("会员服务协议") : QStringLiteral("隐私政策");
}

void MembershipLegalDocumentViewModel::retry()
{
    StaleChange::publish(*m_container.read(entityChangeBusProvider), kMembershipLegalDocumentsKind);
}

bool MembershipLegalDocumentViewModel::openLink(MembershipLegalLink link) const
{
    return m_container.read(membershipLegalLinkOpenerProvider)->open(link);
}

void MembershipLegalDocumentViewModel::update()
{
    const AsyncValue<MembershipPurchaseLegalDocuments> documents = m_container.read(membershipPurchaseLegalDocumentsProvider);
    MembershipLegalDocumentState next;
    next.failed = documents.hasError();
    // A reload may still carry the old value, so loading is ruled out separately. While loading
    // without an error, html is empty and failed is false, which is neither a document nor a
    // failure.
    if (!documents.isLoading() && !documents.hasError() && documents.maybeValue())
        next.html = documents.maybeValue()->html(m_document);
    setState(std::move(next));
}

/*
 * Turns the shared legal documents into the view of one document, its HTML or a failure flag. The
 * constructor and the provider listener both go through update(). retry() loads nothing itself: it
 * announces on the change bus that the documents are stale, and any new provider value comes back
 * through the listener.
 */
#include "viewmodels/membership/membership_legal_document_state.h"

#include "providers/changes/entity_change_bus.h"
#include "providers/changes/entity_change_providers.h"
#include "providers/changes/stale_change.h"
#include "providers/provider_container.h"

MembershipLegalDocumentState::MembershipLegalDocumentState(
    ProviderContainer &container, MembershipPurchaseLegalType document, QObject *parent)
    : ScreenStateHolder(MembershipLegalDocumentView {}, {}, std::chrono::milliseconds(0), {}, parent)
    , m_container(container)
    , m_document(document)
{
    container.listen(this, membershipPurchaseLegalDocumentsProvider, [this](const auto &, const auto &) { update(); });
    update();
}

MembershipLegalDocumentState::~MembershipLegalDocumentState() = default;

void MembershipLegalDocumentState::showActionError(const QString &) { }

QString MembershipLegalDocumentState::title() const
{
    return m_document == MembershipPurchaseLegalType::terms ? QStringLiteral("会员服务协议")
                                                            : QStringLiteral("隐私政策");
}

void MembershipLegalDocumentState::retry()
{
    StaleChange::publish(*m_container.read(entityChangeBusProvider), kMembershipLegalDocumentsKind);
}

bool MembershipLegalDocumentState::openLink(MembershipLegalLink link) const
{
    return m_container.read(membershipLegalLinkOpenerProvider)->open(link);
}

void MembershipLegalDocumentState::update()
{
    const AsyncValue<MembershipPurchaseLegalDocuments> documents
        = m_container.read(membershipPurchaseLegalDocumentsProvider);
    // Starting from a blank view drops the earlier HTML as soon as the documents reload or fail. A
    // first load without an error therefore shows neither text nor failure.
    MembershipLegalDocumentView next;
    next.failed = documents.hasError();
    if (!documents.isLoading() && !documents.hasError() && documents.maybeValue())
        next.html = documents.maybeValue()->html(m_document);
    setState(std::move(next));
}

#pragma once

#include "services/legal/membership_legal_link_opener.h"
#include "services/legal/membership_purchase_legal_documents.h"
#include "viewmodels/common/screen_state_holder.h"

#include <QString>

#include <optional>

class ProviderContainer;

struct MembershipLegalDocumentView final {
    std::optional<QString> html; // the verified document, when available
    bool failed = false; // the documents could not be read or verified

    friend bool operator==(const MembershipLegalDocumentView &, const MembershipLegalDocumentView &) = default;
};

// One of the membership purchase's legal documents for its page: available only when the verified documents
// are loaded (not while they load again) and without error. Follows the documents for as long as it lives.
class MembershipLegalDocumentState final : public ScreenStateHolder<MembershipLegalDocumentView> {
    Q_OBJECT

public:
    MembershipLegalDocumentState(
        ProviderContainer &container, MembershipPurchaseLegalType document, QObject *parent = nullptr);
    ~MembershipLegalDocumentState() override;

    [[nodiscard]] MembershipPurchaseLegalType document() const { return m_document; }
    [[nodiscard]] QString title() const;
    // Reads the documents again.
    void retry();
    // Opens the link in the browser; false when that failed and the page must say so.
    [[nodiscard]] bool openLink(MembershipLegalLink link) const;

protected:
    // Runs no action: a failed read shows as the state's failed flag.
    void showActionError(const QString &message) override;

private:
    void update();

    ProviderContainer &m_container;
    MembershipPurchaseLegalType m_document;
};

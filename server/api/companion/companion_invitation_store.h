#pragma once

#include "core/json.h"

#include <QString>

class AccountStore;
class CompanionRows;

// The invitation programme: its campaigns, each user's invitation code of a campaign, the bindings of a new
// installation to an inviter's code and the inviter's invitation records with their rewards. A binding makes a
// record under review for the inviter; the platform reviews it later (the sample world holds records in every
// state). Each refusal is an ApiError with the text the client shows.
class CompanionInvitationStore final {
public:
    CompanionInvitationStore(CompanionRows &rows, const AccountStore &accounts);

    // The world's "campaigns", "invitation_codes" and "invitations".
    void seed(const Json &world, qint64 nowMs);

    [[nodiscard]] Json campaigns(const QString &cursor, int limit) const;
    [[nodiscard]] Json invitations(qint64 userId, const QString &cursor, int limit) const;
    // The user's code of the campaign ({"code", "rules", "expires_at", "campaign_id"}), made on the first ask
    // and the same ever after.
    Json code(qint64 userId, const QString &campaignId, qint64 nowMs);
    // Binds the user's installation to the inviter's code: {"status": "pending_review"}.
    Json bind(qint64 userId, const QString &code, const QString &installationId, const QString &firstOpenAt, qint64 nowMs);

private:
    CompanionRows &m_rows;
    const AccountStore &m_accounts;
};

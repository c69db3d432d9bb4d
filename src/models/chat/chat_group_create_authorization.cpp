/*
 * Decodes the answer to a group creation request and derives from it what the client may do next.
 * The predicates compare the raw status text, so an unknown status matches none of them. Those
 * that depend on time take the current instant from the caller, and canCreateWithSdkAt combines
 * the completeness check with the expiry check.
 */
#include "models/chat/chat_group_create_authorization.h"

#include "utils/json_read.h"
#include "utils/text.h"

#include <QSet>

namespace {

// Absent text becomes an empty string, which the status and completeness checks then treat as
// missing.
QString createAuthorizationText(const Json &object, std::string_view key)
{
    return JsonRead::nonEmptyText(object, key).value_or(QString());
}

} // namespace

ChatGroupCreateAuthorization ChatGroupCreateAuthorization::fromJson(const Json &value)
{
    const Json &object = JsonRead::lenientObject(value);
    ChatGroupCreateAuthorization authorization;
    authorization.id = JsonRead::lenientParsedInt(object, "id");
    // Without "name" the object is not read as a detail, and group stays empty.
    if (JsonRead::find(object, "name"))
        authorization.group = ChatGroupDetail::fromJson(object);
    authorization.creationStatus = createAuthorizationText(object, "creation_status");
    authorization.providerGroupId = createAuthorizationText(object, "provider_group_id");
    authorization.providerGroupType = createAuthorizationText(object, "provider_group_type");
    authorization.providerGroupName = createAuthorizationText(object, "provider_group_name");
    const Json *members = JsonRead::find(object, "initial_member_im_user_ids");
    if (members && members->is_array()) {
        QSet<QString> seen;
        for (const Json &member : *members) {
            const QString id = Text::trim(JsonRead::lenientText(member));
            // Order is kept while blanks and repeats are dropped: " a ", "a", "" and "b" give "a"
            // and "b".
            if (id.isEmpty() || seen.contains(id))
                continue;
            seen.insert(id);
            authorization.initialMemberImUserIds.append(id);
        }
    }
    authorization.creationGrant = createAuthorizationText(object, "creation_grant");
    authorization.codeDelivery = createAuthorizationText(object, "code_delivery");
    authorization.creationExpiresAt = JsonRead::lenientInstant(object, "creation_expires_at");
    return authorization;
}

bool ChatGroupCreateAuthorization::isAccountProvisioning() const
{
    return creationStatus == QLatin1String("account_provisioning");
}

bool ChatGroupCreateAuthorization::isClientCreateInProgress() const
{
    return creationStatus == QLatin1String("client_create_in_progress");
}

bool ChatGroupCreateAuthorization::isClientCreateCompleted() const
{
    return creationStatus == QLatin1String("client_create_completed");
}

// The status alone is not enough: the id must be positive and the group id, type, name and grant
// must each hold more than spaces, as one missing piece makes the authorization incomplete.
bool ChatGroupCreateAuthorization::isClientCreateAuthorized() const
{
    return id >= 1 && creationStatus == QLatin1String("client_create_authorized")
        && !Text::trim(providerGroupId).isEmpty() && !Text::trim(providerGroupType).isEmpty()
        && !Text::trim(providerGroupName).isEmpty() && !Text::trim(creationGrant).isEmpty();
}

bool ChatGroupCreateAuthorization::isCreationAuthorizationExpiredAt(Instant now) const
{
    // The comparison is strict, so the authorization still holds at the exact expiry instant, and
    // one without an expiry does not expire.
    return creationExpiresAt && *creationExpiresAt < now;
}

bool ChatGroupCreateAuthorization::needsAuthorizationRecoveryAt(Instant now) const
{
    // Without a server id there is no creation to recover.
    if (id < 1)
        return false;
    // An undeliverable code matters only while the authorization is incomplete; a complete one is
    // still usable and falls through to the expiry check.
    if (codeDelivery == QLatin1String("not_recoverable") && !isClientCreateAuthorized())
        return true;
    // Expiry counts here whatever the creation status is.
    return isCreationAuthorizationExpiredAt(now);
}

bool ChatGroupCreateAuthorization::canCreateWithSdkAt(Instant now) const
{
    return isClientCreateAuthorized() && !isCreationAuthorizationExpiredAt(now);
}

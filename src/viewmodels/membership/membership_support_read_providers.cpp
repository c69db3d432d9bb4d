/*
 * Builds the history and detail controllers of the support screens, each with a scope that pins
 * the session seen at build time. The build watches the session identity and the repository, while
 * the scope's reader looks the identity up again at each call, so a controller can tell that its
 * session has moved on.
 */
#include "viewmodels/membership/membership_support_read_providers.h"

#include "api/membership/membership_support_repository.h"
#include "config/app_config.h"
#include "platform/session/session_providers.h"
#include "providers/provider_container.h"
#include "providers/ref.h"

namespace {

MembershipSupportSessionRecord supportReadRecord(const SessionIdentity &identity)
{
    return { identity, QStringLiteral("prod"), AppConfig::current().apiBaseUrl(), QStringLiteral("prod") };
}

} // namespace

size_t qHash(const MembershipSupportHistoryKey &key, size_t seed) noexcept
{
    // The flag is hashed beside the text because a key without an order id and one with an empty
    // id compare unequal, yet both give the same text here.
    return qHashMulti(seed, key.orderId.has_value(), key.orderId.value_or(QString()));
}

MembershipSupportReadScope membershipSupportReadScope(Ref &ref)
{
    const SessionIdentity identity = ref.watch(sessionIdentityProvider);
    // A copy, since the reader below is called long after this function and its reference
    // parameter are done.
    const Ref self = ref;
    MembershipSupportReadScope scope;
    scope.signedIn = identity.hasAuthenticatedUser();
    scope.sessionScope = supportReadRecord(identity);
    scope.currentSessionScope = [self] {
        // A retired controller answers with a record no controller holds.
        if (!self.mounted())
            return MembershipSupportSessionRecord { SessionIdentity { -1, std::nullopt }, {}, {}, {} };
        // Looked up at each call, unlike sessionScope, which stays as it was at build time;
        // holds() compares the two.
        return supportReadRecord(self.read(sessionIdentityProvider));
    };
    return scope;
}

const NotifierProviderFamily<MembershipSupportHistoryState, MembershipSupportHistoryKey>
    membershipSupportHistoryProvider
    = NotifierProviderFamily<MembershipSupportHistoryState, MembershipSupportHistoryKey>::autoDispose(
        "membershipSupportHistoryProvider", [](Ref &ref, const MembershipSupportHistoryKey &key) {
            auto controller = std::make_shared<MembershipSupportHistoryState>(
                ref.watch(membershipSupportRepositoryProvider), membershipSupportReadScope(ref), key.orderId);
            const std::weak_ptr<MembershipSupportHistoryState> weak = controller;
            // Holding the controller strongly here would keep it alive for as long as the callback
            // is stored.
            ref.onDispose([weak] {
                if (const auto built = weak.lock())
                    built->dispose();
            });
            return controller;
        });

const NotifierProviderFamily<MembershipSupportDetailState, QString> membershipSupportDetailProvider
    = NotifierProviderFamily<MembershipSupportDetailState, QString>::autoDispose(
        "membershipSupportDetailProvider", [](Ref &ref, const QString &requestId) {
            auto controller = std::make_shared<MembershipSupportDetailState>(
                ref.watch(membershipSupportRepositoryProvider), membershipSupportReadScope(ref), requestId);
            const std::weak_ptr<MembershipSupportDetailState> weak = controller;
            ref.onDispose([weak] {
                if (const auto built = weak.lock())
                    built->dispose();
            });
            return controller;
        });

#pragma once

class CompanionInvitationStore;
class CompanionServiceStates;
struct ServerContext;

// The invitation programme: its campaigns ("/companion/invitation-campaigns"), the user's code of one
// ("/companion/invitation-codes"), binding an installation to an inviter's code ("/companion/invitations/bind"),
// all three only while the service is on, and the user's invitation and reward records ("/companion/invitations"),
// which stay readable while the service keeps only history.
class CompanionInvitationResource final {
public:
    static void registerRoutes(ServerContext &context, const CompanionServiceStates &states, CompanionInvitationStore &invitations);
};

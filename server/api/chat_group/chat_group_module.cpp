/*
 * Builds the parts of the chat group API and leads them through the three start-up steps. All
 * parts share one store, and some also share one presenter, both owned here and passed by
 * reference. createSchema() has to come first, because seed() and registerRoutes() use the objects
 * it makes without checking for them.
 */
#include "api/chat_group/chat_group_module.h"

#include "api/chat_group/chat_group_admin_resource.h"
#include "api/chat_group/chat_group_capture_resource.h"
#include "api/chat_group/chat_group_creation_resource.h"
#include "api/chat_group/chat_group_governance_resource.h"
#include "api/chat_group/chat_group_invitation_resource.h"
#include "api/chat_group/chat_group_membership_resource.h"
#include "api/chat_group/chat_group_notice_resource.h"
#include "api/chat_group/chat_group_pin_resource.h"
#include "api/chat_group/chat_group_presenter.h"
#include "api/chat_group/chat_group_resource.h"
#include "api/chat_group/chat_group_store.h"
#include "core/sample_world.h"
#include "core/server_context.h"
#include "core/times.h"

// Defined here, where the resource headers are included, because the unique_ptr members need
// complete types to destroy what they own.
ChatGroupModule::ChatGroupModule() = default;
ChatGroupModule::~ChatGroupModule() = default;

// The store comes first, since the presenter and every resource hold a reference to it.
void ChatGroupModule::createSchema(ServerContext &context)
{
    m_store = std::make_unique<ChatGroupStore>(context.db);
    m_store->createSchema();
    m_presenter = std::make_unique<ChatGroupPresenter>(context, *m_store);
    m_pins = std::make_unique<ChatGroupPinResource>(context, *m_store);
    m_pins->createSchema();
    m_governance = std::make_unique<ChatGroupGovernanceResource>(context, *m_store);
    m_governance->createSchema();
    m_capture = std::make_unique<ChatGroupCaptureResource>(context, *m_store);
    m_capture->createSchema();
    m_notices = std::make_unique<ChatGroupNoticeResource>(context, *m_store);
    m_notices->createSchema();
    m_creations = std::make_unique<ChatGroupCreationResource>(context, *m_store, *m_presenter);
    m_creations->createSchema();
    m_invitations = std::make_unique<ChatGroupInvitationResource>(context, *m_store);
    m_invitations->createSchema();
}

// The document passed in is ignored in favour of the "chat" one.
void ChatGroupModule::seed(ServerContext &context, const Json &)
{
    const Json chatWorld = sampleWorld::document(QStringLiteral("chat"));
    m_store->seed(context.media, chatWorld, times::nowMs());
    m_notices->seed(chatWorld, times::nowMs());
    m_invitations->seed(chatWorld, times::nowMs());
}

void ChatGroupModule::registerRoutes(ServerContext &context)
{
    // These three have no schema step in this module, so they are created only now; the others
    // already exist.
    m_reads = std::make_unique<ChatGroupResource>(context, *m_store, *m_presenter);
    m_reads->registerRoutes();
    m_membership = std::make_unique<ChatGroupMembershipResource>(context, *m_store, *m_presenter);
    m_membership->registerRoutes();
    m_admin = std::make_unique<ChatGroupAdminResource>(context, *m_store, *m_presenter);
    m_admin->registerRoutes();
    m_pins->registerRoutes();
    m_governance->registerRoutes();
    m_capture->registerRoutes();
    m_notices->registerRoutes();
    m_creations->registerRoutes();
    m_invitations->registerRoutes();
}

/*
 * Lists the endpoint families in one fixed order, which LocalPlatform::start() walks for tables,
 * then for seeding when the folder is new, then for routes. The modules are made without arguments
 * and get the ServerContext with each of those calls. A module whose seed builds on another's
 * rows, or whose route has to be registered first, therefore belongs earlier in the list.
 */
#include "app/server_modules.h"

#include "api/accounts/accounts_module.h"
#include "api/activity/activity_module.h"
#include "api/announcement/announcement_module.h"
#include "api/auth/auth_module.h"
#include "api/chat_group/chat_group_module.h"
#include "api/community/community_moderation_module.h"
#include "api/community/community_module.h"
#include "api/companion/companion_module.h"
#include "api/creator/creator_module.h"
#include "api/feed/feed_module.h"
#include "api/friend/friend_module.h"
#include "api/friend/social_event_module.h"
#include "api/home/home_module.h"
#include "api/legal/legal_module.h"
#include "api/me/me_module.h"
#include "api/membership/membership_module.h"
#include "api/membership/membership_order_verification_module.h"
#include "api/membership/membership_orders_module.h"
#include "api/membership/membership_purchase_reads_module.h"
#include "api/membership/membership_restores_module.h"
#include "api/membership/membership_support_module.h"
#include "api/notification/notification_module.h"
#include "api/onboarding/onboarding_module.h"
#include "api/post/comment_module.h"
#include "api/post/post_module.h"
#include "api/report/report_module.h"
#include "api/search/search_module.h"
#include "api/share/share_module.h"

// A module added here gets its tables and routes at the next start, but its seed runs only in a
// folder not seeded yet; an existing folder needs a reset to show its sample data.
std::vector<std::unique_ptr<ServerModule>> createServerModules()
{
    // The caller owns the modules and has to keep them as long as the routes they register are in
    // use.
    std::vector<std::unique_ptr<ServerModule>> modules;
    modules.push_back(std::make_unique<AccountsModule>());
    modules.push_back(std::make_unique<LegalModule>());
    modules.push_back(std::make_unique<AuthModule>());
    modules.push_back(std::make_unique<OnboardingModule>());
    modules.push_back(std::make_unique<NotificationModule>());
    modules.push_back(std::make_unique<MeModule>());
    modules.push_back(std::make_unique<MembershipModule>());
    // A purchase another device just sent, still being verified at first; before the history's route for one order.
    modules.push_back(std::make_unique<MembershipOrderVerificationModule>());
    modules.push_back(std::make_unique<MembershipOrdersModule>());
    // The membership status and purchase catalog the purchase screens read.
    modules.push_back(std::make_unique<MembershipPurchaseReadsModule>());
    // Where the restores the account's devices registered stand.
    modules.push_back(std::make_unique<MembershipRestoresModule>());
    modules.push_back(std::make_unique<MembershipSupportModule>());
    // Its ledger can also be lengthened at start, after all seeds have run.
    modules.push_back(std::make_unique<CompanionModule>());
    modules.push_back(std::make_unique<CommunityModule>());
    modules.push_back(std::make_unique<CreatorModule>());
    modules.push_back(std::make_unique<PostModule>());
    modules.push_back(std::make_unique<CommentModule>());
    modules.push_back(std::make_unique<FeedModule>());
    modules.push_back(std::make_unique<HomeModule>());
    modules.push_back(std::make_unique<ActivityModule>());
    modules.push_back(std::make_unique<AnnouncementModule>());
    modules.push_back(std::make_unique<FriendModule>());
    modules.push_back(std::make_unique<SocialEventModule>());
    // The chat's tables exist when this module seeds, but the chat's own sample data is written
    // after the last module's, so a seed here cannot count on it.
    modules.push_back(std::make_unique<ChatGroupModule>());
    modules.push_back(std::make_unique<ShareModule>());
    modules.push_back(std::make_unique<ReportModule>());
    modules.push_back(std::make_unique<SearchModule>());
    // Last, so its seed finds the rows of all the families above in place.
    modules.push_back(std::make_unique<CommunityModerationModule>());
    return modules;
}

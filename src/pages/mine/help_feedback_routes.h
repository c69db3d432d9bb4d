#pragma once

#include "viewmodels/mine/help_feedback_args.h"

#include <QVariant>

class AppRouter;
class HelpFeedbackPage;
class ProviderContainer;

// The help and feedback screen on "/mine/help" and "/group-chat/feedback".
namespace HelpFeedbackRoutes {

// The route's argument when it is a HelpFeedbackArgs; the defaults for anything else.
[[nodiscard]] HelpFeedbackArgs argsFromExtra(const QVariant &extra);

// The page with its holder, whose legal scope check opens the update page above the page while it lives.
// The container must outlive the page.
[[nodiscard]] HelpFeedbackPage *buildPage(ProviderContainer &container, HelpFeedbackArgs args);

// The container must outlive the router.
void registerPages(AppRouter &router, ProviderContainer &container);

} // namespace HelpFeedbackRoutes

#pragma once

#include "viewmodels/mine/help_feedback_args.h"

#include <QVariant>

class AppRouter;
class ProviderContainer;

// The help and feedback screen on "/mine/help" and "/group-chat/feedback".
namespace HelpFeedbackRoutes {

// The route's argument when it is a HelpFeedbackArgs; the defaults for anything else.
[[nodiscard]] HelpFeedbackArgs argsFromExtra(const QVariant &extra);

// The container must outlive the router.
void registerPages(AppRouter &router, ProviderContainer &container);

} // namespace HelpFeedbackRoutes

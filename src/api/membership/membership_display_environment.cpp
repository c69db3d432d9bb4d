/*
 * Answers with a fixed text and waits for nothing on the way.
 */
#include "api/membership/membership_display_environment.h"

QCoro::Task<QString> MembershipDisplayEnvironment::load(std::chrono::milliseconds waitLimit)
{
    (void)waitLimit;
    co_return QStringLiteral("production");
}

#include "e2e/platform/platform_journey.h"

#include "components/auth/auth_line_field.h"
#include "pages/auth/login_page.h"

namespace e2e {
namespace {

class SignInPlatformJourneyTest : public PlatformJourneyTest {};

// A documented account signs in with its password on a fresh start and lands on the home tab.
TEST_F(SignInPlatformJourneyTest, ADocumentedAccountSignsInWithItsPassword)
{
    start();
    signInToHome(kFirstPhone, kSamplePassword);
    EXPECT_TRUE(showsHome());
}

} // namespace
} // namespace e2e

/*
 * Checks that the membership switches fail closed. A single bad field makes decode return allOff()
 * instead of throwing, so no entry stays open on data that was only partly readable. With valid
 * data the module switch overrides the purchase and benefits switches.
 */
#include "api/membership/membership_module_capabilities.h"

#include <gtest/gtest.h>

namespace {

Json openCapabilities()
{
    return Json { { "module_enabled", true }, { "purchase_enabled", true }, { "benefits_enabled", true },
        { "config_revision", "cfg-3" }, { "evaluated_at", "2024-05-01T08:00:00Z" }, { "max_age_seconds", 30 } };
}

TEST(MembershipModuleCapabilitiesTest, AnyBrokenRuleClosesEverything)
{
    struct Case {
        const char *name;
        std::function<void(Json &)> edit;
    };
    // max_age_seconds must be an integer from 1 to 60, so 0 and 61 lie just outside. Flags must be
    // JSON booleans: 1 does not count as true, and a missing flag closes the other two as well.
    const std::vector<Case> cases = {
        { "max age 0", [](Json &d) { d["max_age_seconds"] = 0; } },
        { "max age 61", [](Json &d) { d["max_age_seconds"] = 61; } },
        { "max age 30.5", [](Json &d) { d["max_age_seconds"] = 30.5; } },
        { "max age as text", [](Json &d) { d["max_age_seconds"] = "30"; } },
        { "max age missing", [](Json &d) { d.erase("max_age_seconds"); } },
        { "empty config revision", [](Json &d) { d["config_revision"] = ""; } },
        { "config revision not text", [](Json &d) { d["config_revision"] = 3; } },
        { "evaluated_at not a time", [](Json &d) { d["evaluated_at"] = "yesterday"; } },
        { "module_enabled as 1", [](Json &d) { d["module_enabled"] = 1; } },
        { "benefits_enabled missing", [](Json &d) { d.erase("benefits_enabled"); } },
        { "not an object", [](Json &d) { d = Json::array({ 1 }); } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Json data = openCapabilities();
        c.edit(data);
        EXPECT_EQ(MembershipModuleCapabilities::decode(data), MembershipModuleCapabilities::allOff());
    }
}

TEST(MembershipModuleCapabilitiesTest, AcceptsTheAgeBoundsAndClosesEntriesWithTheModule)
{
    // The accepted ends of the range, next to the refused 0 and 61.
    for (const int age : { 1, 60 }) {
        Json data = openCapabilities();
        data["max_age_seconds"] = age;
        const MembershipModuleCapabilities value = MembershipModuleCapabilities::decode(data);
        EXPECT_TRUE(value.moduleEnabled && value.purchaseEnabled && value.benefitsEnabled);
        EXPECT_EQ(value.maxAgeSeconds, age);
    }

    // Purchase and benefits are still true in the JSON; decode reads them as false because the
    // module is off. The data is valid, so its age of 30 is kept.
    Json closed = openCapabilities();
    closed["module_enabled"] = false;
    const MembershipModuleCapabilities value = MembershipModuleCapabilities::decode(closed);
    EXPECT_FALSE(value.moduleEnabled || value.purchaseEnabled || value.benefitsEnabled);
    EXPECT_EQ(value.maxAgeSeconds, 30);
}

} // namespace

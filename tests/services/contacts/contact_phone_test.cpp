/*
 * Checks the phone helpers for contacts: normalising to the +86 form, masking, and cleaning a
 * display name. Numbers not recognised as mainland mobile numbers normalise to nothing and are
 * masked as a fixed text.
 */
#include "services/contacts/contact_phone.h"

#include <gtest/gtest.h>

namespace {

TEST(ContactPhoneTest, EveryWayOfWritingAMobileNumberNormalisesAndMasksTheSame)
{
    // Separators and a +86 or 0086 prefix are removed, then +86 is put in front. The mask keeps
    // the first three and last four of the eleven digits, so 19912345678 becomes 199****5678.
    const struct {
        const char *raw;
        const char *normalised; // empty: none
        const char *masked;
    } cases[] = {
        { "13800138000", "+8613800138000", "138****8000" },
        { " 138 0013 8000 ", "+8613800138000", "138****8000" },
        { "138-0013-8000", "+8613800138000", "138****8000" },
        { "(+86) 138 0013 8000", "+8613800138000", "138****8000" },
        { "0086 13800138000", "+8613800138000", "138****8000" },
        { "+86\u3000199-1234-5678", "+8619912345678", "199****5678" },
        { "8613800138000", "", "号码已隐藏" }, // "86" without "+" or "00"
        { "12800138000", "", "号码已隐藏" }, // second digit 0, 1 or 2
        { "11800138000", "", "号码已隐藏" },
        { "010-62345678", "", "号码已隐藏" }, // a landline
        { "+14155550123", "", "号码已隐藏" }, // a foreign number
        { "1380013800", "", "号码已隐藏" }, // too short
        { "138001380000", "", "号码已隐藏" }, // too long
        { "13800138000\n", "+8613800138000", "138****8000" }, // a trailing blank is trimmed, never matched past
    };
    for (const auto &row : cases) {
        SCOPED_TRACE(row.raw);
        const std::optional<QString> normalised = normalizeContactPhone(QString::fromUtf8(row.raw));
        // Looks at the first character: an empty string here means that no value is expected.
        if (*row.normalised)
            EXPECT_EQ(normalised, QString::fromUtf8(row.normalised));
        else
            EXPECT_FALSE(normalised.has_value());
        EXPECT_EQ(maskContactPhone(QString::fromUtf8(row.raw)), QString::fromUtf8(row.masked));
    }
}

TEST(ContactPhoneTest, ADisplayNameNeverShowsAFullNumber)
{
    // Numbers are masked where they stand, prefix included: "+86 139-1234-5678" shrinks to
    // "139****5678" and the text around it is kept. A name that is nothing but a number ends up
    // empty, while a landline stays as written.
    const std::pair<const char *, const char *> cases[] = {
        { "  王大厨 ", "王大厨" },
        { "138 0013 8000", "" }, // saved under its number
        { "王大厨 13800138000", "王大厨 138****8000" },
        { "快递+86 139-1234-5678 和 15012345678", "快递139****5678 和 150****5678" },
        { "房东 010-62345678", "房东 010-62345678" },
    };
    for (const auto &[raw, shown] : cases) {
        SCOPED_TRACE(raw);
        EXPECT_EQ(contactDisplayName(QString::fromUtf8(raw)), QString::fromUtf8(shown));
    }
}

} // namespace

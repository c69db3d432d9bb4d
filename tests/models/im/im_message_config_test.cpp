/*
 * Checks how ImMessageConfig::fromMap turns text settings into limits and switches. Each case
 * passes a small table and reads back one field, so keys left out take their defaults. Unreadable
 * numbers fall back to the default, while numbers out of range are clamped, in some cases against
 * another setting.
 */
#include "models/im/im_message_config.h"

#include <gtest/gtest.h>

namespace {

// The member pointer lets one loop check different fields. It fits qint64 fields only, so the int
// settings further down need a case type of their own.
struct ImConfigCase {
    const char *key;
    const char *text;
    qint64 ImMessageConfig::*field;
    qint64 expected;
};

TEST(ImMessageConfigTest, DefaultsOfTheBuildTable)
{
    const ImMessageConfig config = ImMessageConfig::fromMap();
    EXPECT_TRUE(config.voiceEnabled);
    EXPECT_EQ(config.voiceMinDurationSeconds, 1);
    EXPECT_EQ(config.voiceMaxDurationSeconds, 60);
    EXPECT_EQ(config.voiceCancelDistancePx, 64);
    EXPECT_EQ(config.voiceCancelRecoverDistancePx, 40);
    // 29360128 is 28 * 1024 * 1024 bytes, and the file limit 104857600 is 100 * 1024 * 1024.
    EXPECT_EQ(config.voiceMaxBytes, 29360128);
    EXPECT_EQ(config.imageMaxBytes, 29360128);
    EXPECT_EQ(config.fileMaxBytes, 104857600);
    EXPECT_EQ(config.recordBitRate, 64000);
    EXPECT_EQ(config.recordSampleRate, 16000);
    EXPECT_EQ(config.imageMaxWidth, 1920);
    EXPECT_EQ(config.imageQuality, 88);
    // An empty table falls back to the same values.
    EXPECT_EQ(ImMessageConfig::fromMap({}).fileMaxBytes, 104857600);
}

TEST(ImMessageConfigTest, ByteLimitsAreLoweredButNeverRaised)
{
    // The default is also the ceiling: 104857601 is one byte over and gives 104857600. Zero and
    // negative values restore the default instead of blocking sends, spaces around a number are
    // ignored, and "12abc" is rejected whole, not read as 12.
    const ImConfigCase cases[] = {
        {"IM_IMAGE_MAX_BYTES", "999999999", &ImMessageConfig::imageMaxBytes, 29360128},
        {"IM_IMAGE_MAX_BYTES", "0", &ImMessageConfig::imageMaxBytes, 29360128},
        {"IM_IMAGE_MAX_BYTES", "-5", &ImMessageConfig::imageMaxBytes, 29360128},
        {"IM_IMAGE_MAX_BYTES", " 1024 ", &ImMessageConfig::imageMaxBytes, 1024},
        {"IM_IMAGE_MAX_BYTES", "12abc", &ImMessageConfig::imageMaxBytes, 29360128},
        {"IM_FILE_MAX_BYTES", "104857601", &ImMessageConfig::fileMaxBytes, 104857600},
        {"IM_VOICE_MAX_BYTES", "1", &ImMessageConfig::voiceMaxBytes, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.key) + "=" + c.text);
        const auto config = ImMessageConfig::fromMap({{QString::fromLatin1(c.key), QString::fromLatin1(c.text)}});
        // Member access binds tighter than .*, so this reads the field of config that c.field
        // points to.
        EXPECT_EQ(config.*c.field, c.expected);
    }
}

TEST(ImMessageConfigTest, ClampsAndDependentBounds)
{
    struct IntCase {
        QHash<QString, QString> settings;
        int ImMessageConfig::*field;
        int expected;
    };
    // The maximum duration stays at least one second above the minimum: 1 and 1 give 2, and 299
    // with 120 gives 300. The minimum itself stops at 299, which leaves room for that 300. The
    // recover distance stays below the cancel distance, so 100 against 64 becomes 63. The
    // remaining numbers are clamped to fixed bounds, but "abc" is no number and gives the default
    // 16000.
    const IntCase cases[] = {
        {{{"IM_VOICE_MIN_DURATION_SECONDS", "1"}, {"IM_VOICE_MAX_DURATION_SECONDS", "1"}},
            &ImMessageConfig::voiceMaxDurationSeconds, 2},
        {{{"IM_VOICE_MIN_DURATION_SECONDS", "299"}, {"IM_VOICE_MAX_DURATION_SECONDS", "120"}},
            &ImMessageConfig::voiceMaxDurationSeconds, 300},
        {{{"IM_VOICE_MIN_DURATION_SECONDS", "500"}}, &ImMessageConfig::voiceMinDurationSeconds, 299},
        {{{"IM_VOICE_CANCEL_RECOVER_DISTANCE_PX", "100"}, {"IM_VOICE_CANCEL_DISTANCE_PX", "64"}},
            &ImMessageConfig::voiceCancelRecoverDistancePx, 63},
        {{{"IM_VOICE_CANCEL_DISTANCE_PX", "10"}}, &ImMessageConfig::voiceCancelDistancePx, 40},
        {{{"IM_IMAGE_QUALITY", "150"}}, &ImMessageConfig::imageQuality, 100},
        {{{"IM_IMAGE_MAX_WIDTH", "100"}}, &ImMessageConfig::imageMaxWidth, 320},
        {{{"IM_RECORD_BIT_RATE", "1000000"}}, &ImMessageConfig::recordBitRate, 320000},
        {{{"IM_RECORD_SAMPLE_RATE", "abc"}}, &ImMessageConfig::recordSampleRate, 16000},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.settings.keys().join(QLatin1Char(',')).toStdString());
        EXPECT_EQ(ImMessageConfig::fromMap(c.settings).*c.field, c.expected);
    }
}

TEST(ImMessageConfigTest, VoiceSwitchParsing)
{
    // Case is ignored, as "False" shows. The word "off" does not switch voice off; of these texts
    // only "no", "0" and "False" do.
    const std::pair<const char *, bool> cases[] = {
        {" YES ", true}, {"off", true}, {"no", false}, {"0", false}, {"False", false}, {"1", true}};
    for (const auto &[text, expected] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(ImMessageConfig::fromMap({{"IM_VOICE_ENABLED", QString::fromLatin1(text)}}).voiceEnabled, expected);
    }
}

} // namespace

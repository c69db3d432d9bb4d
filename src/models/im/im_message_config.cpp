/*
 * Turns a table of setting texts into chat media limits that stay within fixed ranges. Texts are
 * trimmed and parsed with a fallback, and numbers are clamped as well, so fromMap has no error
 * path. Two pairs depend on each other: the maximum voice duration is adjusted against the
 * minimum, and the recover distance is bounded by the cancel distance already read, so those
 * assignments must keep their order.
 */
#include "models/im/im_message_config.h"

#include "utils/text.h"

#include <algorithm>

namespace {

constexpr qint64 kImDefaultVoiceMaxBytes = 29360128;
constexpr qint64 kImDefaultImageMaxBytes = 29360128;
constexpr qint64 kImDefaultFileMaxBytes = 104857600;

QString imConfigText(const QHash<QString, QString> &settings, const QString &key)
{
    return Text::trim(settings.value(key));
}

// A decimal integer greater than zero, else the fallback.
qint64 imConfigPositiveInt(const QString &text, qint64 fallback)
{
    // Junk, an empty text, a value beyond 64 bits, zero and negatives all give the fallback, not
    // the lower bound of the caller's range.
    bool ok = false;
    const qint64 value = Text::trim(text).toLongLong(&ok, 10);
    return ok && value > 0 ? value : fallback;
}

qint64 imConfigBoundedBytes(const QString &text, qint64 fallback, qint64 max)
{
    // The callers pass the default as the maximum too, so 1000 stays 1000 while 999999999 comes
    // down to the default.
    return std::clamp<qint64>(imConfigPositiveInt(text, fallback), 1, max);
}

bool imConfigBool(const QString &text, bool fallback)
{
    // Case does not matter; a word outside these six, such as "on", yields the fallback.
    const QString value = Text::trim(text).toLower();
    if (value == QLatin1String("true") || value == QLatin1String("1") || value == QLatin1String("yes"))
        return true;
    if (value == QLatin1String("false") || value == QLatin1String("0") || value == QLatin1String("no"))
        return false;
    return fallback;
}

int imConfigClampedInt(const QString &text, int fallback, int low, int high)
{
    // Clamping in 64 bits comes before the narrowing, so 5000000000 ends at the upper bound
    // instead of wrapping in an int.
    return static_cast<int>(std::clamp<qint64>(imConfigPositiveInt(text, fallback), low, high));
}

} // namespace

QHash<QString, QString> ImMessageConfig::buildTimeSettings()
{
    // These texts repeat the fallbacks in fromMap; a value edited only here does not reach a map
    // that lacks the key.
    return {
        {QStringLiteral("IM_VOICE_ENABLED"), QStringLiteral("true")},
        {QStringLiteral("IM_VOICE_MIN_DURATION_SECONDS"), QStringLiteral("1")},
        {QStringLiteral("IM_VOICE_MAX_DURATION_SECONDS"), QStringLiteral("60")},
        {QStringLiteral("IM_VOICE_CANCEL_DISTANCE_PX"), QStringLiteral("64")},
        {QStringLiteral("IM_VOICE_CANCEL_RECOVER_DISTANCE_PX"), QStringLiteral("40")},
        {QStringLiteral("IM_VOICE_MAX_BYTES"), QStringLiteral("29360128")},
        {QStringLiteral("IM_IMAGE_MAX_BYTES"), QStringLiteral("29360128")},
        {QStringLiteral("IM_FILE_MAX_BYTES"), QStringLiteral("104857600")},
        {QStringLiteral("IM_RECORD_BIT_RATE"), QStringLiteral("64000")},
        {QStringLiteral("IM_RECORD_SAMPLE_RATE"), QStringLiteral("16000")},
        {QStringLiteral("IM_IMAGE_MAX_WIDTH"), QStringLiteral("1920")},
        {QStringLiteral("IM_IMAGE_QUALITY"), QStringLiteral("88")},
    };
}

ImMessageConfig ImMessageConfig::fromMap(const QHash<QString, QString> &settings)
{
    const auto text = [&settings](const char *key) { return imConfigText(settings, QString::fromLatin1(key)); };
    ImMessageConfig config;
    config.voiceMinDurationSeconds = imConfigClampedInt(text("IM_VOICE_MIN_DURATION_SECONDS"), 1, 1, 299);
    config.voiceMaxDurationSeconds = imConfigClampedInt(text("IM_VOICE_MAX_DURATION_SECONDS"), 60, 2, 300);
    // With a minimum of 90 and a maximum of 60 the maximum becomes 91. The minimum ends at 299, so
    // the result never passes 300.
    if (config.voiceMaxDurationSeconds <= config.voiceMinDurationSeconds)
        config.voiceMaxDurationSeconds = config.voiceMinDurationSeconds + 1;
    config.voiceCancelDistancePx = imConfigClampedInt(text("IM_VOICE_CANCEL_DISTANCE_PX"), 64, 40, 180);
    // The cancel distance is at least 40, so the upper bound is at least 39 and stays above 20, as
    // std::clamp needs. With a cancel distance of 40, the fallback 40 comes out as 39.
    config.voiceCancelRecoverDistancePx = imConfigClampedInt(
        text("IM_VOICE_CANCEL_RECOVER_DISTANCE_PX"), 40, 20, config.voiceCancelDistancePx - 1);
    config.voiceEnabled = imConfigBool(text("IM_VOICE_ENABLED"), true);
    config.voiceMaxBytes =
        imConfigBoundedBytes(text("IM_VOICE_MAX_BYTES"), kImDefaultVoiceMaxBytes, kImDefaultVoiceMaxBytes);
    config.imageMaxBytes =
        imConfigBoundedBytes(text("IM_IMAGE_MAX_BYTES"), kImDefaultImageMaxBytes, kImDefaultImageMaxBytes);
    config.fileMaxBytes =
        imConfigBoundedBytes(text("IM_FILE_MAX_BYTES"), kImDefaultFileMaxBytes, kImDefaultFileMaxBytes);
    config.recordBitRate = imConfigClampedInt(text("IM_RECORD_BIT_RATE"), 64000, 16000, 320000);
    config.recordSampleRate = imConfigClampedInt(text("IM_RECORD_SAMPLE_RATE"), 16000, 8000, 48000);
    config.imageMaxWidth = imConfigClampedInt(text("IM_IMAGE_MAX_WIDTH"), 1920, 320, 4096);
    config.imageQuality = imConfigClampedInt(text("IM_IMAGE_QUALITY"), 88, 1, 100);
    return config;
}

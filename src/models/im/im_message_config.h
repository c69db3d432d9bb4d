#pragma once

#include <QHash>
#include <QString>

// The limits of chat media, built once per composer from the build-time "IM_" settings. Every value passes
// through a parser with a fallback and a clamp, so a wrong setting never yields an unusable limit; the byte
// limits can be lowered by a setting but never raised above their defaults.
struct ImMessageConfig final {
    bool voiceEnabled = true;
    int voiceMinDurationSeconds = 1;
    int voiceMaxDurationSeconds = 60;
    int voiceCancelDistancePx = 64;
    int voiceCancelRecoverDistancePx = 40;
    qint64 voiceMaxBytes = 29360128;
    qint64 imageMaxBytes = 29360128;
    qint64 fileMaxBytes = 104857600;
    int recordBitRate = 64000;
    int recordSampleRate = 16000;
    int imageMaxWidth = 1920;
    int imageQuality = 88;

    // The build-time table: every "IM_" key with its text (in this build, each key holds its default).
    [[nodiscard]] static QHash<QString, QString> buildTimeSettings();
    // Never fails: absent or unusable texts take their defaults.
    [[nodiscard]] static ImMessageConfig fromMap(const QHash<QString, QString> &settings = buildTimeSettings());
};

#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

class LocalPlatformMessenger;

// What an inspection found in an audio file.
struct VoiceMediaInspection final {
    qint64 durationMs = 0;
    bool hasSamples = false;
};

// The desktop's answer on the voice media channel: "inspect" with {"path": text} answers {"durationMs": number,
// "hasSamples": bool}. WAV files are measured from their header; other containers are decoded through the
// multimedia backend. A missing, unreadable or undecodable file answers no samples; a call without a path
// answers the error "invalid_arguments".
namespace DesktopVoiceMediaHost {

void install(LocalPlatformMessenger &messenger);

// Never fails: whatever cannot be read or decoded has no samples.
[[nodiscard]] QCoro::Task<VoiceMediaInspection> inspect(QString path);

} // namespace DesktopVoiceMediaHost

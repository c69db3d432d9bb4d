#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>

class PlatformMessenger;

// What the inspection of a recorded voice file measured.
struct VoiceMediaInfo final {
    std::chrono::milliseconds duration{0};
};

// Checks that a recorded voice file holds audio before it may be sent; the probe is the host's "inspect"
// method on the voice media channel, or a test's own.
class ImVoiceMediaValidator final {
public:
    using Probe = std::function<QCoro::Task<VoiceMediaInfo>(QString path)>;

    explicit ImVoiceMediaValidator(Probe probe);

    // "inspect" with {"path": path}, at most 5 s (TimeoutError after that). An answer without samples or
    // without a finite length fails with imInvalidVoiceError (ImInvalidVoiceReason::noAudioSamples); channel errors
    // pass.
    [[nodiscard]] static Probe nativeProbe(std::shared_ptr<PlatformMessenger> messenger);

    [[nodiscard]] QCoro::Task<VoiceMediaInfo> inspect(QString path) const;

private:
    Probe m_probe;
};

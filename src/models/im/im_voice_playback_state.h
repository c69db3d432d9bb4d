#pragma once

#include <QString>

#include <chrono>
#include <optional>

enum class ImVoicePlaybackStatus { idle, loading, playing, paused, failed };

// What the voice playback is doing, for the conversation screen's voice bubbles.
struct ImVoicePlaybackState final {
    std::optional<QString> id; // the message id of the voice being handled
    ImVoicePlaybackStatus status = ImVoicePlaybackStatus::idle;
    std::chrono::milliseconds position{0};
    std::chrono::milliseconds duration{0};

    [[nodiscard]] static ImVoicePlaybackState idle() { return {}; }
    // After a start that no source could satisfy: no id, no position.
    [[nodiscard]] static ImVoicePlaybackState failedStart()
    {
        ImVoicePlaybackState state;
        state.status = ImVoicePlaybackStatus::failed;
        return state;
    }
    [[nodiscard]] bool belongsTo(const QString &messageId) const { return id && *id == messageId; }

    friend bool operator==(const ImVoicePlaybackState &, const ImVoicePlaybackState &) = default;
};

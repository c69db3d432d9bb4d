#pragma once

#include <QString>

#include <chrono>

// A finished voice recording on its way to sending: the recorded file, its measured length and its size.
// This desktop build never records, so only drafts built elsewhere (tests, later builds) carry one.
struct ImVoiceRecording final {
    QString path;
    std::chrono::milliseconds duration{0};
    qint64 sizeBytes = 0;

    friend bool operator==(const ImVoiceRecording &, const ImVoiceRecording &) = default;
};

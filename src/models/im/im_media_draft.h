#pragma once

#include "models/im/im_binary_source.h"
#include "models/im/im_enums.h"
#include "models/im/im_message.h"
#include "models/im/im_voice_recording.h"

#include <QSet>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

struct ImMediaSendUpdate;

// The steps of one media send, in the order they are reached.
enum class ImMediaPhase { preparing, uploading, confirming, sent, failed, unknown };

// One outgoing image, file or voice message shown as a local copy until the service confirms it: its phase,
// the upload progress and the label the timeline shows. The conversation screen owns it; the chat client
// reads its kind, source and recording and reports progress through update().
class ImMediaDraft final {
public:
    // Frees the source (a temporary file, for example); awaited once, by release().
    using ReleaseSource = std::function<QCoro::Task<void>()>;

    ImMediaDraft(ImMessageKind kind, ImBinarySource source, std::optional<ImVoiceRecording> recording = std::nullopt,
        ReleaseSource releaseSource = {});

    [[nodiscard]] ImMessageKind kind() const { return m_kind; }
    [[nodiscard]] const ImBinarySource &source() const { return m_source; }
    [[nodiscard]] const std::optional<ImVoiceRecording> &recording() const { return m_recording; }
    // Provider message ids the chat client reported for this draft, to recognise its echo.
    [[nodiscard]] const QSet<QString> &seenMessageIds() const { return m_seenMessageIds; }
    [[nodiscard]] ImMediaPhase phase() const { return m_phase; }
    // 0 to 100 in steps of 5; none before the first report.
    [[nodiscard]] std::optional<int> progress() const { return m_progress; }
    // The chat client reported progress during the current run.
    [[nodiscard]] bool started() const { return m_started; }
    [[nodiscard]] bool running() const { return m_running; }
    void setRunning(bool running) { m_running = running; }
    [[nodiscard]] bool released() const { return *m_released; }
    [[nodiscard]] const std::optional<ImMessage> &confirmed() const { return m_confirmed; }

    // Applies one report of the chat client; returns whether the label changed. Ignored once sent.
    bool update(const ImMediaSendUpdate &sendUpdate);
    // What the local copy shows: "准备发送…", "上传中…", "上传中 45%", "发送中…", "" once sent,
    // "发送失败，长按可重试" or "发送结果待确认".
    [[nodiscard]] QString label() const;
    void confirm(const ImMessage &message);
    // A draft that never started uploading, or that the service rejected, failed; one that had started may
    // have reached the service, so its outcome is unknown. A confirmed draft stays sent.
    void fail(bool rejected = false);
    // Back to the first step for a retry.
    void restart();
    // Frees the source once, whichever copy of the draft asks; later calls complete at once.
    [[nodiscard]] QCoro::Task<void> release();

private:
    ImMessageKind m_kind;
    ImBinarySource m_source;
    std::optional<ImVoiceRecording> m_recording;
    ReleaseSource m_releaseSource;
    QSet<QString> m_seenMessageIds;
    ImMediaPhase m_phase = ImMediaPhase::preparing;
    std::optional<int> m_progress;
    bool m_started = false;
    bool m_running = false;
    // Shared by the copies: the source is one resource however often the draft was copied.
    std::shared_ptr<bool> m_released = std::make_shared<bool>(false);
    std::optional<ImMessage> m_confirmed;
};

/*
 * Tracks one media send from preparation to its outcome. Reports arrive through update(), which
 * moves the phase and progress; confirm() or fail() ends the run and restart() begins another. The
 * label is derived from phase and progress on demand, so it needs no separate upkeep.
 */
#include "models/im/im_media_draft.h"

#include "models/im/im_media_send_update.h"

namespace {

constexpr int kMediaDraftProgressStep = 5;
constexpr int kMediaDraftProgressDone = 100;

QCoro::Task<void> mediaDraftNothingToRelease()
{
    co_return;
}

} // namespace

ImMediaDraft::ImMediaDraft(
    ImMessageKind kind, ImBinarySource source, std::optional<ImVoiceRecording> recording, ReleaseSource releaseSource)
    : m_kind(kind)
    , m_source(std::move(source))
    , m_recording(std::move(recording))
    , m_releaseSource(std::move(releaseSource))
{
}

bool ImMediaDraft::update(const ImMediaSendUpdate &sendUpdate)
{
    // Done before the sent check, so an id that arrives after confirmation is still recorded.
    if (sendUpdate.messageId && !sendUpdate.messageId->isEmpty())
        m_seenMessageIds.insert(*sendUpdate.messageId);
    if (m_phase == ImMediaPhase::sent)
        return false;
    // Compared at the end, so a move from 45 to 47, both shown as 45, returns false.
    const QString before = label();
    m_started = true;
    m_phase = ImMediaPhase::uploading;
    if (sendUpdate.progress && *sendUpdate.progress >= 0 && *sendUpdate.progress <= kMediaDraftProgressDone) {
        const int reported = *sendUpdate.progress;
        const int rounded = reported == kMediaDraftProgressDone
            ? kMediaDraftProgressDone
            : reported / kMediaDraftProgressStep * kMediaDraftProgressStep;
        // Progress does not fall within a run: after 45, a report of 43 is dropped, while 52
        // stores 50.
        if (!m_progress || *m_progress < reported)
            m_progress = rounded;
    }
    // Tests the stored progress, so after 100 a later report without a figure still ends in
    // confirming, not uploading.
    if (m_progress == kMediaDraftProgressDone)
        m_phase = ImMediaPhase::confirming;
    return label() != before;
}

QString ImMediaDraft::label() const
{
    switch (m_phase) {
    case ImMediaPhase::preparing:
        return QStringLiteral("准备发送…");
    case ImMediaPhase::uploading:
        if (!m_progress)
            return QStringLiteral("上传中…");
        return QStringLiteral("上传中 %1%").arg(*m_progress);
    case ImMediaPhase::confirming:
        return QStringLiteral("发送中…");
    case ImMediaPhase::sent:
        return QString();
    case ImMediaPhase::failed:
        return QStringLiteral("发送失败，长按可重试");
    case ImMediaPhase::unknown:
        return QStringLiteral("发送结果待确认");
    }
    return QString();
}

void ImMediaDraft::confirm(const ImMessage &message)
{
    m_confirmed = message;
    if (!message.id.isEmpty())
        m_seenMessageIds.insert(message.id);
    m_phase = ImMediaPhase::sent;
}

void ImMediaDraft::fail(bool rejected)
{
    if (m_confirmed)
        return;
    // Without a report in this run or with a rejection, the send counts as failed; otherwise the
    // outcome stays open.
    m_phase = (!m_started || rejected) ? ImMediaPhase::failed : ImMediaPhase::unknown;
}

void ImMediaDraft::restart()
{
    m_phase = ImMediaPhase::preparing;
    m_progress.reset();
    // Must be cleared, or a failure before the next run's first report would end as unknown
    // instead of failed.
    m_started = false;
    m_seenMessageIds.clear();
}

QCoro::Task<void> ImMediaDraft::release()
{
    // No coroutine frame here holds `this`: the draft may be gone before the release finishes.
    const bool first = !*m_released;
    *m_released = true;
    // The shared flag is already set here, so a second call made while the first release is
    // pending gets the empty task.
    if (!first || !m_releaseSource)
        return mediaDraftNothingToRelease();
    return m_releaseSource();
}

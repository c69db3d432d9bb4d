/*
 * Runs a draft's release callback, if it has one, and waits for it.
 */
#include "components/messages/desktop_attachment_draft.h"

QCoro::Task<void> DesktopAttachmentDraft::discard() const
{
    if (!onDiscard)
        co_return;
    // The copy lives in the coroutine frame, so the callable and its captures last through the
    // wait even if the draft is replaced.
    const std::function<QCoro::Task<void>()> release = onDiscard;
    QCoro::Task<void> task = release();
    co_await std::move(task);
}

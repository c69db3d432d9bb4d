#pragma once

#include "stores/post/post_draft.h"
#include "stores/post/post_draft_scope.h"

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class PostDraftBackend;
class SerialQueue;

// The drafts of the publish editor, one per scope, on this device only. Every operation waits for the one before
// it (across scopes and accounts) and a failed one never blocks the next, so a save and a clear asked in quick
// succession land in that order.
class PostDraftStore final {
public:
    explicit PostDraftStore(std::shared_ptr<PostDraftBackend> backend);
    ~PostDraftStore();
    PostDraftStore(const PostDraftStore &) = delete;
    PostDraftStore &operator=(const PostDraftStore &) = delete;

    // None without a file or for a published post's marker. A file that does not decode, or that belongs to another
    // scope, fails with the format error "无法读取草稿，原内容已保留" and is left as it is: removing it is the
    // caller's decision (clear). A failing read passes its own error. The draft carries its pending publication
    // when one was saved with it.
    [[nodiscard]] QCoro::Task<std::optional<PostDraft>> load(PostDraftScope scope);
    // Replaces the scope's draft or marker, with the draft's pending publication when it has one. An account of
    // white space only fails with the state error "账号尚未恢复".
    [[nodiscard]] QCoro::Task<void> save(PostDraftScope scope, PostDraft draft);
    // The outcome of the scope's pending publication is known (refused): the draft stays, without it. Nothing
    // happens without a draft or without a pending publication.
    [[nodiscard]] QCoro::Task<void> clearPending(PostDraftScope scope);
    // A sign-out: every pending publication of the account is dropped from its draft, in every scope; the drafts
    // stay. A file that does not decode is passed over; the first failure to read or rewrite one is passed on once
    // every file was tried.
    [[nodiscard]] QCoro::Task<void> clearAccountPending(QString accountId);
    [[nodiscard]] QCoro::Task<void> clear(PostDraftScope scope);
    // Retires the draft of a published post: writes the published marker, then removes the file. Succeeds when
    // either step did (a left marker offers no draft); fails with the removal's error when both failed.
    [[nodiscard]] QCoro::Task<void> complete(PostDraftScope scope, qint64 publishedPostId);

private:
    std::shared_ptr<PostDraftBackend> m_backend;
    std::unique_ptr<SerialQueue> m_serial;
};

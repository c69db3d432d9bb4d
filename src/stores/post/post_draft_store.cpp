/*
 * Keeps drafts as versioned JSON texts in a backend and runs each operation as a job on one serial
 * queue. A file is an envelope of version and scope key, holding either a draft, perhaps with a
 * pending publication, or the id of a published post. Each public method packs what it needs into
 * a job, queues it and awaits the result. Jobs that change an existing draft read and rewrite it
 * within a single job, so no save can slip in between.
 */
#include "stores/post/post_draft_store.h"

#include "async/serial_queue.h"
#include "stores/post/post_draft_backend.h"
#include "utils/client_error.h"
#include "utils/json_format_error.h"
#include "utils/json_read.h"
#include "utils/text.h"

#include <exception>

namespace {

constexpr int kPostDraftFileVersion = 1;

Json postDraftEnvelope(const QString &key)
{
    Json json = Json::object();
    json["version"] = kPostDraftFileVersion;
    json["scope"] = JsonRead::toStd(key);
    return json;
}

// Gives none only for a published marker; whatever else is not a whole draft throws. The callers
// differ in what they make of that: load reports it, readDecodablePostDraft treats it as no draft.
std::optional<PostDraft> decodePostDraftFile(const QString &text, const QString &key)
{
    const Json json = JsonRead::parse(text.toUtf8());
    const Json *version = JsonRead::find(json, "version");
    const Json *scope = JsonRead::find(json, "scope");
    // The order of the tests matters: each pointer and type is checked before the value is read.
    // Comparing the scope refuses a file that sits under another scope's key, even if its draft is
    // well formed.
    if (!json.is_object() || !version || !version->is_number_integer()
        || version->get<qint64>() != kPostDraftFileVersion || !scope || !scope->is_string()
        || JsonRead::fromStd(scope->get<std::string>()) != key)
        throw JsonFormatError("草稿版本或所属场景不匹配");
    // Looked at before the draft, because a marker has no "draft" and would otherwise fail as a
    // format error.
    const Json *published = JsonRead::find(json, "published_post_id");
    if (published && published->is_number_integer())
        return std::nullopt;
    const Json *draft = JsonRead::find(json, "draft");
    if (!draft || !draft->is_object())
        throw JsonFormatError("draft is not an object");
    PostDraft decoded = PostDraft::fromJson(*draft);
    // The key is missing when nothing was pending, which is fine; when it is present, a failure to
    // decode it fails the whole file.
    if (const Json *pending = JsonRead::find(json, "pending_publication"))
        decoded.pendingPublication = PostPendingPublication::fromJson(*pending);
    return decoded;
}

QString postDraftFileText(const QString &key, const PostDraft &draft)
{
    Json file = postDraftEnvelope(key);
    file["draft"] = draft.toJson();
    if (draft.pendingPublication)
        file["pending_publication"] = draft.pendingPublication->toJson();
    return JsonRead::dumpCompact(file);
}

// The draft under the key, or none for a missing file, a marker or a file that does not decode.
QCoro::Task<std::optional<PostDraft>> readDecodablePostDraft(std::shared_ptr<PostDraftBackend> backend, QString key)
{
    auto reading = backend->read(key);
    const std::optional<QString> text = co_await std::move(reading);
    if (!text)
        co_return std::nullopt;
    // Only decoding is covered. A failing read has already left the function with its own error,
    // so callers do not mistake it for a missing draft.
    try {
        co_return decodePostDraftFile(*text, key);
    } catch (const std::exception &) {
        co_return std::nullopt;
    }
}

} // namespace

PostDraftStore::PostDraftStore(std::shared_ptr<PostDraftBackend> backend)
    : m_backend(std::move(backend))
    , m_serial(std::make_unique<SerialQueue>())
{
}

PostDraftStore::~PostDraftStore() = default;

QCoro::Task<std::optional<PostDraft>> PostDraftStore::load(PostDraftScope scope)
{
    // The key is computed at the call, and the job captures the backend instead of this, so it
    // touches no member of the store when its turn comes.
    auto job = [backend = m_backend, key = scope.storageKey()]() -> QCoro::Task<std::optional<PostDraft>> {
        auto reading = backend->read(key);
        const std::optional<QString> text = co_await std::move(reading);
        if (!text)
            co_return std::nullopt;
        // The read stays outside this block so that an I/O error is not reported as an unreadable
        // draft.
        try {
            co_return decodePostDraftFile(*text, key);
        } catch (const std::exception &) {
            throw ClientError::postDraft(ClientError::Kind::Format, QStringLiteral("无法读取草稿，原内容已保留"));
        }
    };
    auto queued = m_serial->enqueue(std::move(job));
    co_return co_await std::move(queued);
}

QCoro::Task<void> PostDraftStore::save(PostDraftScope scope, PostDraft draft)
{
    auto job = [backend = m_backend, scope = std::move(scope), draft = std::move(draft)]() -> QCoro::Task<void> {
        // The check is part of the job, so its error arrives in turn, after the operations queued
        // earlier, and before anything is written.
        if (Text::trim(scope.accountId).isEmpty())
            throw ClientError::postDraft(ClientError::Kind::State, QStringLiteral("账号尚未恢复"));
        const QString key = scope.storageKey();
        auto writing = backend->write(key, postDraftFileText(key, draft));
        co_await std::move(writing);
    };
    auto queued = m_serial->enqueue(std::move(job));
    co_await std::move(queued);
}

QCoro::Task<void> PostDraftStore::clearPending(PostDraftScope scope)
{
    auto job = [backend = m_backend, key = scope.storageKey()]() -> QCoro::Task<void> {
        auto reading = readDecodablePostDraft(backend, key);
        std::optional<PostDraft> draft = co_await std::move(reading);
        // Returning here also leaves a file that does not decode untouched, since it counts as no
        // draft.
        if (!draft || !draft->pendingPublication)
            co_return;
        draft->pendingPublication.reset();
        auto writing = backend->write(key, postDraftFileText(key, *draft));
        co_await std::move(writing);
    };
    auto queued = m_serial->enqueue(std::move(job));
    co_await std::move(queued);
}

QCoro::Task<void> PostDraftStore::clearAccountPending(QString accountId)
{
    auto job = [backend = m_backend, accountId = Text::trim(accountId)]() -> QCoro::Task<void> {
        auto listing = backend->keys();
        const QStringList keys = co_await std::move(listing);
        std::exception_ptr firstError;
        for (const QString &key : keys) {
            try {
                auto reading = readDecodablePostDraft(backend, key);
                std::optional<PostDraft> draft = co_await std::move(reading);
                // The storage key is a hash and cannot tell whose draft it is, so the account is
                // taken from the pending publication itself. Both sides are trimmed: " 42 "
                // matches "42".
                if (!draft || !draft->pendingPublication || Text::trim(draft->pendingPublication->accountId) != accountId)
                    continue;
                draft->pendingPublication.reset();
                auto writing = backend->write(key, postDraftFileText(key, *draft));
                co_await std::move(writing);
            } catch (...) {
                // Only the first error is kept, and the loop goes on, so one bad file does not
                // keep the others from being cleared.
                if (!firstError)
                    firstError = std::current_exception();
            }
        }
        if (firstError)
            std::rethrow_exception(firstError);
    };
    auto queued = m_serial->enqueue(std::move(job));
    co_await std::move(queued);
}

QCoro::Task<void> PostDraftStore::clear(PostDraftScope scope)
{
    // Nothing is decoded here, so a draft that load refuses can still be cleared.
    auto job = [backend = m_backend, key = scope.storageKey()]() -> QCoro::Task<void> {
        auto removing = backend->remove(key);
        co_await std::move(removing);
    };
    auto queued = m_serial->enqueue(std::move(job));
    co_await std::move(queued);
}

QCoro::Task<void> PostDraftStore::complete(PostDraftScope scope, qint64 publishedPostId)
{
    auto job = [backend = m_backend, key = scope.storageKey(), publishedPostId]() -> QCoro::Task<void> {
        // The marker replaces the draft before the removal is tried. If the removal then fails,
        // load finds the marker and gives none, where a draft still in place would be offered
        // again after its post was published.
        Json marker = postDraftEnvelope(key);
        marker["published_post_id"] = publishedPostId;
        bool markerWritten = false;
        try {
            auto writing = backend->write(key, JsonRead::dumpCompact(marker));
            co_await std::move(writing);
            markerWritten = true;
        } catch (...) {
            // The removal below decides; a marker that could not be written matters only if it fails too.
        }
        std::exception_ptr removalError;
        try {
            auto removing = backend->remove(key);
            co_await std::move(removing);
        } catch (...) {
            removalError = std::current_exception();
        }
        if (removalError && !markerWritten)
            std::rethrow_exception(removalError);
    };
    auto queued = m_serial->enqueue(std::move(job));
    co_await std::move(queued);
}

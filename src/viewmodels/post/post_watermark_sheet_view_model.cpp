/*
 * Runs the watermark editor by replacing its whole state: each action copies the state, changes
 * the copy and hands it to setState. Edits touch enabled and scopes, while current keeps the
 * policy they started from, which save() sends along with them. A save ends in finish() with the
 * stored policy, in a reload through adopt() when the server reports a stale version, or in an
 * error with the sheet still open. Closing is final: finish() ignores a second call, and the edit
 * methods and save() refuse a closed sheet.
 */
#include "viewmodels/post/post_watermark_sheet_view_model.h"

#include "api/client/api_exception.h"
#include "api/post/post_publication_providers.h"
#include "api/post/post_publication_repository.h"
#include "platform/session/session_providers.h"
#include "providers/changes/entity_change_bus.h"
#include "providers/changes/entity_change_providers.h"
#include "providers/changes/stale_change.h"
#include "providers/provider_container.h"

#include <QPointer>

#include <chrono>
#include <memory>

namespace {

constexpr qint64 kWatermarkStaleVersionCode = 40904;

// Walks the fixed key list instead of the input, which orders the result and drops unknown or
// repeated keys: community, x, creator becomes creator, community.
QStringList knownWatermarkScopes(const QStringList &scopes)
{
    QStringList known;
    for (const QString &key : PostWatermarkSheetViewModel::scopeKeys()) {
        if (scopes.contains(key))
            known << key;
    }
    return known;
}

PostWatermarkSheetState openedWatermarkSheet(PostWatermarkPolicy policy)
{
    PostWatermarkSheetState state;
    state.enabled = policy.enabled;
    state.scopes = knownWatermarkScopes(policy.scopes);
    state.current = std::move(policy);
    return state;
}

} // namespace

PostWatermarkSheetViewModel::PostWatermarkSheetViewModel(
    ProviderContainer &container, PostWatermarkPolicy initial, bool fromPublisher)
    // A save may be tried again at once after a failure.
    : ScreenStateHolder(openedWatermarkSheet(std::move(initial)), {}, std::chrono::milliseconds(0))
    , m_container(container)
    , m_fromPublisher(fromPublisher)
{
    // Set before the listener below is registered, because handleSessionChanged() compares against
    // it.
    m_session = sessionKey(container);
    // A save belongs to the sheet while it is shown and to the session it opened in.
    setActionScope([this] { return std::function<bool()>([this] { return !state().closed && sameSession(); }); });
    container.listen(this, sessionStoreProvider, [this](const SessionState &) { handleSessionChanged(); });
}

PostWatermarkSheetViewModel::~PostWatermarkSheetViewModel() = default;

const QStringList &PostWatermarkSheetViewModel::scopeKeys()
{
    static const QStringList keys { QStringLiteral("creator"), QStringLiteral("personal"),
        QStringLiteral("community") };
    return keys;
}

QString PostWatermarkSheetViewModel::scopeLabel(const QString &key)
{
    if (key == QLatin1String("creator"))
        return QStringLiteral("创作者动态");
    if (key == QLatin1String("personal"))
        return QStringLiteral("普通动态");
    if (key == QLatin1String("community"))
        return QStringLiteral("社区帖子");
    return key;
}

bool PostWatermarkSheetViewModel::canToggle() const
{
    const PostWatermarkSheetState &s = state();
    // Tests the edited flag, not the stored one: once switched off here while the policy is
    // unavailable, it can't be switched back on as long as current stays so.
    return !s.closed && !s.saving && (s.enabled || (s.current.available && s.current.eligible));
}

bool PostWatermarkSheetViewModel::canEditScopes() const
{
    return !state().closed && state().enabled && !state().saving;
}

PostWatermarkSheetViewModel::SessionKey PostWatermarkSheetViewModel::sessionKey(ProviderContainer &container)
{
    const SessionState session = container.read(sessionStoreProvider);
    return { session.userId, session.generation };
}

QCoro::Task<PostWatermarkPolicy> PostWatermarkSheetViewModel::readPolicy(ProviderContainer &container)
{
    const std::shared_ptr<PostPublicationRepository> repository = container.read(postPublicationRepositoryProvider);
    auto reading = repository->readPolicy();
    co_return co_await std::move(reading);
}

bool PostWatermarkSheetViewModel::sameSession() const
{
    return sessionKey(m_container) == m_session;
}

QString PostWatermarkSheetViewModel::caption() const
{
    return state().enabled ? QStringLiteral("图片示意 · 以发布成品为准") : QStringLiteral("水印已关闭");
}

QString PostWatermarkSheetViewModel::notice() const
{
    return state().current.available
        ? QStringLiteral("开启后，所选范围内新发布的静态图片将添加昵称水印，已发布内容不受影响。视频和动图暂不支持。"
                         "适用于支持水印的新版客户端。")
        : QStringLiteral("水印暂不可用，开启前请稍后重试。已开启的设置仍可关闭。");
}

void PostWatermarkSheetViewModel::setEnabled(bool enabled)
{
    if (!canToggle())
        return;
    PostWatermarkSheetState next = state();
    next.enabled = enabled;
    next.error.reset();
    setState(std::move(next));
}

void PostWatermarkSheetViewModel::toggleScope(const QString &key)
{
    if (!canEditScopes() || !scopeKeys().contains(key))
        return;
    PostWatermarkSheetState next = state();
    QStringList chosen = next.scopes;
    if (chosen.contains(key))
        chosen.removeAll(key);
    else
        chosen << key;
    // Appending puts a newly chosen key last, so the order is restored here: personal, then
    // creator is stored as creator, personal. Removing the last key is allowed; save() catches the
    // empty list.
    next.scopes = knownWatermarkScopes(chosen);
    next.error.reset();
    setState(std::move(next));
}

void PostWatermarkSheetViewModel::cancel()
{
    if (!state().saving)
        finish(std::nullopt);
}

void PostWatermarkSheetViewModel::handleSessionChanged()
{
    if (!state().closed && !sameSession())
        finish(std::nullopt);
}

void PostWatermarkSheetViewModel::finish(std::optional<PostWatermarkPolicy> result)
{
    if (state().closed)
        return;
    PostWatermarkSheetState next = state();
    next.closed = true;
    // A session change can close the sheet in the middle of a save, so the flag is lowered here
    // too.
    next.saving = false;
    next.result = std::move(result);
    setState(std::move(next));
}

// Replaces the user's edits along with the base policy, so the next save starts from the version
// the server returned.
void PostWatermarkSheetViewModel::adopt(const PostWatermarkPolicy &policy, std::optional<QString> error)
{
    PostWatermarkSheetState next = state();
    next.current = policy;
    next.enabled = policy.enabled;
    next.scopes = knownWatermarkScopes(policy.scopes);
    next.error = std::move(error);
    setState(std::move(next));
}

void PostWatermarkSheetViewModel::showActionError(const QString &message)
{
    PostWatermarkSheetState next = state();
    next.error = message;
    setState(std::move(next));
}

QCoro::Task<void> PostWatermarkSheetViewModel::save()
{
    if (state().saving || state().closed || !sameSession())
        co_return;
    // An empty scope list blocks saving only while the watermark is on; a policy switched off may
    // be saved without scopes.
    if (state().enabled && state().scopes.isEmpty()) {
        PostWatermarkSheetState next = state();
        next.error = QStringLiteral("请选择至少一种发布内容");
        setState(std::move(next));
        co_return;
    }
    PostWatermarkSheetState saving = state();
    // Raised before the first suspension, so a second save(), an edit or cancel() is refused while
    // the request runs.
    saving.saving = true;
    saving.error.reset();
    setState(saving);

    // The holder may be destroyed while the save is awaited; this pointer is checked before state
    // is touched again.
    const QPointer<PostWatermarkSheetViewModel> self(this);
    auto running = runAction(
        [this, saving](ScreenAction &action) -> QCoro::Task<void> {
            const std::shared_ptr<PostPublicationRepository> repository
                = m_container.read(postPublicationRepositoryProvider);
            try {
                auto request = repository->savePolicy(saving.current, saving.enabled, saving.scopes);
                PostWatermarkPolicy saved = co_await action.wait(std::move(request));
                StaleChange::publish(*m_container.read(entityChangeBusProvider), kPostWatermarkPolicyKind);
                finish(std::move(saved));
                co_return;
            } catch (const ApiException &error) {
                // Other codes leave the action as exceptions. A stale version falls through to the
                // code below, since the reload needs co_await, which C++ doesn't allow inside a
                // catch handler.
                if (error.code() != kWatermarkStaleVersionCode)
                    throw;
            }
            action.ensureCurrent();
            // Changed elsewhere: show the server's policy and let the user confirm it; a failing reload keeps the
            // edits.
            const std::optional<PostWatermarkPolicy> fresh = co_await action.attempt(repository->readPolicy());
            if (fresh)
                adopt(*fresh, std::nullopt);
            // Comes after adopt(), which clears the error; the other way round the message would
            // be lost.
            showActionError(QStringLiteral("设置已更新，请确认后保存"));
        },
        QStringLiteral("保存失败，请重试"));
    (void)co_await std::move(running);
    // Whichever way the save ended, a sheet still shown takes input again.
    if (!self || state().closed)
        co_return;
    // Starts from the state as it is now, not from the snapshot taken before the save, so an
    // adopted policy or an error set meanwhile is kept.
    PostWatermarkSheetState next = state();
    next.saving = false;
    setState(std::move(next));
}

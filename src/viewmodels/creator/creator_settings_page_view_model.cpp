/*
 * Gathers the creator settings, post visibility and watermark policy from three shared providers
 * into one page state, and sends the page's edits to the holders behind them. Saved values come
 * back through the provider listeners, while the returned bool only tells success; failed saves
 * and interest steps are reported as toasts in the same state. Changing the interests takes two
 * calls: prepareInterestChange makes a plan bound to the session and the record's version, and
 * submitInterestChange sends the choice with it. Coroutines that touch the page after an await
 * test a QPointer first.
 */
#include "viewmodels/creator/creator_settings_page_view_model.h"

#include "api/client/api_exception.h"
#include "api/interests/interest_catalog_providers.h"
#include "api/post/post_publication_providers.h"
#include "platform/session/session_providers.h"
#include "providers/changes/entity_change_bus.h"
#include "providers/changes/entity_change_providers.h"
#include "providers/changes/stale_change.h"
#include "providers/provider_container.h"
#include "stores/creator/creator_profile_change.h"
#include "utils/text.h"
#include "viewmodels/creator/creator_settings_providers.h"
#include "viewmodels/mine/mine_account_providers.h"
#include "viewmodels/mine/post_visibility_view_model.h"

#include <QPointer>

#include <algorithm>

namespace {

// Only an ApiException supplies its own message; any other exception gives the fallback. failure
// must not be null, since it is rethrown to find its type.
QString creatorSettingsMessageOf(const std::exception_ptr &failure, const QString &fallback)
{
    try {
        std::rethrow_exception(failure);
    } catch (const ApiException &error) {
        return error.message();
    } catch (...) {
    }
    return fallback;
}

} // namespace

// False while no settings are loaded, when no change is recorded, and for any other status, so
// this and interestRejected can both be false.
bool CreatorSettingsPageState::interestPending() const
{
    const std::optional<CreatorSettings> &value = settings.maybeValue();
    return value && value->pendingInterestChange && value->pendingInterestChange->status == QStringLiteral("pending");
}

bool CreatorSettingsPageState::interestRejected() const
{
    const std::optional<CreatorSettings> &value = settings.maybeValue();
    return value && value->pendingInterestChange && value->pendingInterestChange->status == QStringLiteral("rejected");
}

QString CreatorSettingsPageState::watermarkLabel() const
{
    // A value wins over an error: when a reload fails but the state still carries a policy, that
    // policy is shown and not the failure text.
    if (const std::optional<PostWatermarkPolicy> &policy = watermark.maybeValue()) {
        if (!policy->available)
            return QStringLiteral("暂不可用");
        return policy->enabled ? QStringLiteral("已开启") : QStringLiteral("已关闭");
    }
    return watermark.hasError() ? QStringLiteral("读取失败") : QStringLiteral("加载中…");
}

QString CreatorSettingsPageState::visibilityLabel() const
{
    if (const std::optional<PostVisibility> &value = visibility.maybeValue())
        return PostVisibilities::label(*value);
    return visibility.hasError() ? QStringLiteral("读取失败") : QStringLiteral("加载中…");
}

// The identity lambda captures the container's address from the parameter because the base is
// constructed before m_container is bound. The container must outlive this object.
CreatorSettingsPageViewModel::CreatorSettingsPageViewModel(ProviderContainer &container)
    : ScreenStateHolder({}, [providers = &container] { return providers->read(sessionIdentityProvider); })
    , m_container(container)
{
    const auto update = [this](const auto &...) { readShared(); };
    m_container.listen(this, creatorSettingsViewModelProvider, update);
    m_container.listen(this, postVisibilityViewModelProvider, update);
    m_container.listen(this, postWatermarkPolicyProvider, update);
    // Fills the state at once, without waiting for a first change.
    readShared();
}

CreatorSettingsPageViewModel::~CreatorSettingsPageViewModel() = default;

// Reads all three providers whichever of them changed. Starting from a copy of the present state
// keeps the toast and its serial.
void CreatorSettingsPageViewModel::readShared()
{
    CreatorSettingsPageState next = state();
    next.settings = m_container.read(creatorSettingsViewModelProvider);
    next.visibility = m_container.read(postVisibilityViewModelProvider);
    next.watermark = m_container.read(postWatermarkPolicyProvider);
    setState(std::move(next));
}

void CreatorSettingsPageViewModel::showActionError(const QString &message)
{
    showToast(message);
}

void CreatorSettingsPageViewModel::showToast(const QString &message)
{
    CreatorSettingsPageState next = state();
    next.toast = message;
    // The serial makes the same message twice in a row count as two toasts, since the text alone
    // would leave the state equal.
    ++next.toastSerial;
    setState(std::move(next));
}

QString CreatorSettingsPageViewModel::interestSummary(const QList<CreatorInterest> &interests)
{
    QStringList names;
    for (const CreatorInterest &interest : interests)
        names.append(interest.name);
    return names.isEmpty() ? QStringLiteral("待补齐") : names.join(QStringLiteral("、"));
}

QString CreatorSettingsPageViewModel::directMessageLabel(const QString &policy)
{
    if (policy == QStringLiteral("following"))
        return QStringLiteral("仅关注的人");
    if (policy == QStringLiteral("mutual"))
        return QStringLiteral("仅互相关注");
    if (policy == QStringLiteral("closed"))
        return QStringLiteral("关闭私信");
    // An unknown or empty policy ends here too and is shown as open to everyone.
    return QStringLiteral("所有人");
}

// Missing or blank text means no end date. Longer text keeps its first 10 characters, the date
// part of an ISO timestamp, and shorter text is shown whole.
QString CreatorSettingsPageViewModel::dateLabel(const std::optional<QString> &text)
{
    const QString trimmed = Text::trim(text.value_or(QString()));
    if (trimmed.isEmpty())
        return QStringLiteral("长期有效");
    return trimmed.size() < 10 ? trimmed : trimmed.left(10);
}

// Compares without regard to order, given that base holds no repeated ids: base [1, 2] equals
// chosen [2, 1], but not [1, 3], where 2 is missing, nor [1, 2, 3], where the sizes differ.
bool CreatorSettingsPageViewModel::sameSelection(const QStringList &base, const QStringList &chosen)
{
    return chosen.size() == base.size()
        && std::all_of(base.cbegin(), base.cend(), [&chosen](const QString &id) { return chosen.contains(id); });
}

// The common path of the settings edits. It takes a complete record, so callers start from the
// shown one and change only their fields. Exceptions end here and become false.
QCoro::Task<bool> CreatorSettingsPageViewModel::save(CreatorSettings settings)
{
    const QPointer<CreatorSettingsPageViewModel> self(this);
    const std::shared_ptr<CreatorSettingsViewModel> holder = m_container.read(creatorSettingsViewModelProvider.notifier());
    std::exception_ptr failure;
    try {
        auto saving = holder->save(std::move(settings));
        co_await std::move(saving);
    } catch (...) {
        failure = std::current_exception();
    }
    // The page may have been destroyed during the await; its container can't be reached then, so
    // only the result is returned.
    if (!self)
        co_return !failure;
    // The mine pages show the new state either way.
    self->publishSettingsChanged();
    // Success shows no toast here, unlike saveVisibility, which reports both outcomes.
    if (failure)
        self->showToast(creatorSettingsMessageOf(failure, QString::fromUtf16(kSaveFailed)));
    co_return !failure;
}

QCoro::Task<bool> CreatorSettingsPageViewModel::saveDirectMessage(QString policy)
{
    const std::optional<CreatorSettings> &value = state().settings.maybeValue();
    // Without a loaded record there is nothing to base the full save on, so no request is sent and
    // no toast appears.
    if (!value)
        co_return false;
    CreatorSettings::Changes changes;
    changes.directMessagePolicy = std::move(policy);
    co_return co_await save(value->copyWith(changes));
}

QCoro::Task<bool> CreatorSettingsPageViewModel::saveAutoReply(bool enabled, QString content)
{
    const std::optional<CreatorSettings> &value = state().settings.maybeValue();
    if (!value)
        co_return false;
    CreatorSettings::Changes changes;
    changes.autoReplyEnabled = enabled;
    changes.autoReplyContent = content;
    // Empty text also raises the clear flag: "" gives true, "Hi" gives false.
    changes.clearAutoReplyContent = content.isEmpty();
    co_return co_await save(value->copyWith(changes));
}

// Goes to the visibility holder and not through save, so no settings change is published.
QCoro::Task<bool> CreatorSettingsPageViewModel::saveVisibility(PostVisibility visibility)
{
    const QPointer<CreatorSettingsPageViewModel> self(this);
    const std::shared_ptr<PostVisibilityViewModel> holder = m_container.read(postVisibilityViewModelProvider.notifier());
    std::exception_ptr failure;
    try {
        auto saving = holder->save(visibility);
        co_await std::move(saving);
    } catch (...) {
        failure = std::current_exception();
    }
    if (self)
        self->showToast(failure ? creatorSettingsMessageOf(failure, QStringLiteral("动态可见范围更新失败，请稍后重试"))
                                : QStringLiteral("动态可见范围已更新"));
    co_return !failure;
}

// Only announces the change; a new policy reaches the page through the provider listener.
void CreatorSettingsPageViewModel::watermarkChanged()
{
    StaleChange::publish(*m_container.read(entityChangeBusProvider), kPostWatermarkPolicyKind);
}

void CreatorSettingsPageViewModel::refreshMine()
{
    publishSettingsChanged();
}

void CreatorSettingsPageViewModel::publishSettingsChanged()
{
    m_container.read(entityChangeBusProvider)->publish(CreatorProfileChange::settingsChanged());
}

QCoro::Task<void> CreatorSettingsPageViewModel::refreshLatest()
{
    const std::shared_ptr<CreatorSettingsViewModel> holder = m_container.read(creatorSettingsViewModelProvider.notifier());
    try {
        auto reading = holder->refreshForCurrentSession();
        co_await std::move(reading);
    } catch (...) {
        // The page shows the state, failure included.
    }
}

// QCoro tasks start when they are called, so both reloads are running before the first co_await.
// Both swallow their exceptions, so a failure of one can't keep the other from being awaited.
QCoro::Task<void> CreatorSettingsPageViewModel::refreshAll()
{
    const std::shared_ptr<PostVisibilityViewModel> visibility = m_container.read(postVisibilityViewModelProvider.notifier());
    // Both at once; each failure shows in its row.
    auto settings = refreshLatest();
    // The holder is passed as a parameter, which is copied into the coroutine frame; a capture
    // would die with the temporary lambda at the end of this statement.
    auto reading = [](std::shared_ptr<PostVisibilityViewModel> holder) -> QCoro::Task<void> {
        try {
            auto refreshing = holder->refreshForCurrentSession();
            co_await std::move(refreshing);
        } catch (...) {
        }
    }(visibility);
    co_await std::move(settings);
    co_await std::move(reading);
}

// Picks the toast by exception type: a ClientError gives one of two fixed texts, an ApiException
// its own message, and anything else the general text. It must get a non-null exception.
void CreatorSettingsPageViewModel::reportInterestFailure(const std::exception_ptr &failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const ClientError &error) {
        showToast(QString::fromUtf16(isCreatorSettingsSessionChange(error) ? kAccountSwitched : kInterestFailed));
    } catch (const ApiException &error) {
        showToast(error.message());
    } catch (...) {
        showToast(QString::fromUtf16(kInterestFailed));
    }
}

// Collects what the interest picker needs, or returns none. Failures are reported here, so the
// caller has nothing to show; a record without a value gives none silently.
QCoro::Task<std::optional<CreatorInterestPlan>> CreatorSettingsPageViewModel::prepareInterestChange()
{
    const QPointer<CreatorSettingsPageViewModel> self(this);
    const SessionIdentity identity = m_container.read(sessionIdentityProvider);
    // Asked again after each await. It is also false once the page is gone; the exception thrown
    // then reaches the catch below, which shows no toast without a page.
    const auto current = [self, identity] {
        return self && self->m_container.read(sessionIdentityProvider) == identity;
    };
    const std::shared_ptr<CreatorSettingsViewModel> holder = m_container.read(creatorSettingsViewModelProvider.notifier());
    try {
        // Reloading first makes the plan's version and base ids come from the same fresh record.
        auto reading = holder->refreshForCurrentSession();
        co_await std::move(reading);
        if (!current())
            throw creatorSettingsSessionChanged();
        const AsyncValue<CreatorSettings> settings = self->m_container.read(creatorSettingsViewModelProvider);
        const std::optional<CreatorSettings> &value = settings.maybeValue();
        if (!value)
            co_return std::nullopt;
        CreatorInterestPlan plan;
        plan.identity = identity;
        plan.interestVersion = value->creatorInterestVersion;
        for (const CreatorInterest &interest : value->mainInterests)
            plan.baseIds.append(interest.id);
        // The catalogue as it is now: categories added since it was first read are offered.
        StaleChange::publish(*self->m_container.read(entityChangeBusProvider), kInterestCategoriesKind);
        // Requested only after the stale change is published; the other way round, it could
        // deliver the catalogue read earlier.
        auto catalogue = self->m_container.future(interestCategoriesProvider);
        plan.catalogue = co_await std::move(catalogue);
        if (!current())
            throw creatorSettingsSessionChanged();
        co_return plan;
    } catch (...) {
        if (self)
            self->reportInterestFailure(std::current_exception());
    }
    co_return std::nullopt;
}

QCoro::Task<bool> CreatorSettingsPageViewModel::submitInterestChange(CreatorInterestPlan plan, QStringList chosen)
{
    const QPointer<CreatorSettingsPageViewModel> self(this);
    // The user may have switched accounts while choosing, and a plan belongs to the identity it
    // was made for.
    if (m_container.read(sessionIdentityProvider) != plan.identity) {
        showToast(QString::fromUtf16(kAccountSwitched));
        co_return false;
    }
    // The same choice in another order counts as unchanged and sends no request.
    if (sameSelection(plan.baseIds, chosen)) {
        showToast(QString::fromUtf16(kInterestUnchanged));
        co_return false;
    }
    const std::shared_ptr<CreatorSettingsViewModel> holder = m_container.read(creatorSettingsViewModelProvider.notifier());
    try {
        // The base ids, version and identity come from the plan and not from the present state, so
        // the request describes the record the user chose from.
        auto submitting = holder->submitInterestChange(plan.baseIds, plan.interestVersion, plan.identity, chosen);
        co_await std::move(submitting);
    } catch (...) {
        if (self)
            self->reportInterestFailure(std::current_exception());
        co_return false;
    }
    // The change was submitted even if the page has closed, so the answer is still true.
    if (!self)
        co_return true;
    self->publishSettingsChanged();
    self->showToast(QStringLiteral("主营行业标签变更已提交审核"));
    co_return true;
}

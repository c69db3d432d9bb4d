/*
 * Decides whether a social event raises an alert and who makes its sound. notify() hands copies of
 * its Ref and its shared state to the static run(), which therefore needs nothing of the object
 * after a wait. run() waits for the sound preference and the quiet hours, checks them, asks for
 * permission, checks again, and then applies the spacing before it plays the sound or leaves it to
 * the caller. An exception in these steps is recorded as a playback failure and answers nullopt.
 */
#include "services/im/social_message_alert.h"

#include "async/with_timeout.h"
#include "platform/session/session_providers.h"
#include "providers/provider_container.h"
#include "services/diagnostics/diagnostic_errors.h"
#include "services/diagnostics/message_alert_diagnostics.h"
#include "services/im/im_message_sound_lifecycle.h"
#include "services/im/im_message_sound_player.h"
#include "services/im/im_message_sound_providers.h"
#include "services/im/incoming_message_alert_policy.h"
#include "services/im/message_alert_result.h"
#include "stores/messages/message_sound_preference.h"
#include "stores/mine/push_quiet_hours_controller.h"
#include "utils/clock.h"

#include <chrono>

namespace {

using namespace std::chrono_literals;

// Bounds each of the two settings waits separately, so together they can take about 6 s.
constexpr std::chrono::milliseconds kSocialAlertWait = 3s;
constexpr std::chrono::seconds kSocialSoundSpacing = 1s;

// Waits for the value, at most the given time, and never fails: the caller reads the state afterwards.
template<class T> QCoro::Task<void> settleSocialInput(QCoro::Task<T> task)
{
    try {
        auto limited = withTimeout(std::move(task), kSocialAlertWait);
        (void)co_await std::move(limited);
    } catch (...) {
    }
}

bool socialSoundOn(const AsyncValue<bool> &preference)
{
    // A preference that is loading or has failed counts as off, even if it still holds an earlier
    // value.
    return !preference.isLoading() && !preference.hasError() && preference.maybeValue() == std::optional<bool>(true);
}

} // namespace

SocialMessageAlert::SocialMessageAlert(Ref ref)
    : m_ref(std::move(ref))
{
}

QCoro::Task<std::optional<bool>> SocialMessageAlert::notify(QString category, std::function<bool()> isCurrent)
{
    return run(m_ref, m_state, std::move(category), std::move(isCurrent));
}

QCoro::Task<std::optional<bool>> SocialMessageAlert::run(
    Ref ref, std::shared_ptr<State> state, QString category, std::function<bool()> isCurrent)
{
    if (!ref.mounted())
        co_return std::nullopt;
    ProviderContainer &container = ref.container();
    const std::shared_ptr<DiagnosticErrors> errors = ref.read(diagnosticErrorsProvider);
    // Taken before the first wait and passed with each record, so a result carries the epoch in
    // which its alert began.
    const qint64 diagnostics = errors->alerts().epoch();
    Clock *clock = ref.read(imMessageSoundClockProvider);
    const std::function<QCoro::Task<bool>()> permission = ref.read(imMessageSoundPermissionProvider);
    const std::shared_ptr<ImMessageSoundPlayer> player = ref.read(imMessageSoundPlayerProvider);
    const bool foreground = container.read(imMessageSoundLifecycleProvider);
    // An empty isCurrent counts as not current. A move between foreground and background also ends
    // the alert, so the choice between in-app sound and toast made from `foreground` holds to the
    // end.
    const auto current = [&] {
        return ref.mounted() && isCurrent && isCurrent()
            && container.read(imMessageSoundLifecycleProvider) == foreground;
    };

    try {
        const std::shared_ptr<MessageSoundPreferenceController> preference
            = container.read(messageSoundPreferenceProvider.notifier());
        auto preferenceWait = settleSocialInput(preference->settled());
        co_await std::move(preferenceWait);
        auto quietWait = settleSocialInput(container.future(pushQuietHoursProvider));
        co_await std::move(quietWait);
        if (!current())
            co_return std::nullopt;

        const AsyncValue<PushQuietHoursState> quiet = container.read(pushQuietHoursProvider);
        const std::optional<PushPreference> loaded = loadedPushPreference(quiet);
        // Any category other than kFriendCategory falls under the group switch.
        const bool switchOff = loaded
            && !(category == kFriendCategory ? loaded->friendRequestNotificationsEnabled
                                             : loaded->groupAffairsNotificationsEnabled);
        // Settings that did not load suppress the whole alert. That test has to come first,
        // because the quiet time check dereferences `loaded`.
        if (!loaded || isMessageSoundQuietTime(*loaded, clock->now()) || switchOff) {
            errors->alerts().record(toString(MessageAlertResult::preferencesSuppressed), diagnostics);
            co_return std::nullopt;
        }
        // Here only the sound is off, so the alert still shows: false, not nullopt.
        if (!socialSoundOn(container.read(messageSoundPreferenceProvider)))
            co_return false;

        auto asking = permission();
        if (!co_await std::move(asking))
            co_return std::nullopt;
        // The permission question may take a while, so everything is compared again. Any
        // difference in the quiet hours state drops the alert, not just one that would suppress
        // it.
        if (!current() || !(container.read(pushQuietHoursProvider) == quiet))
            co_return std::nullopt;
        if (!socialSoundOn(container.read(messageSoundPreferenceProvider)))
            co_return false;

        const Instant now = clock->now();
        // With decisions at 0 ms, 600 ms and 1100 ms, the second is silent and leaves lastDecision
        // at 0, so the third sounds again.
        if (state->lastDecision && now - *state->lastDecision < kSocialSoundSpacing)
            co_return false;
        // Set before playback is awaited, so an alert arriving during the wait already sees it.
        state->lastDecision = now;
        if (!foreground)
            co_return true;
        auto playing = player->play();
        co_await std::move(playing);
        errors->alerts().record(toString(MessageAlertResult::playbackRequested), diagnostics);
        // The sound was played here, so the caller's toast must stay silent.
        co_return false;
    } catch (...) {
        errors->alerts().record(toString(MessageAlertResult::playbackFailed), diagnostics);
        co_return std::nullopt;
    }
}

const Provider<std::shared_ptr<SocialMessageAlert>> socialMessageAlertProvider(
    "socialMessageAlertProvider", [](Ref &ref) {
        (void)ref.watch(sessionIdentityProvider);
        return std::make_shared<SocialMessageAlert>(ref);
    });

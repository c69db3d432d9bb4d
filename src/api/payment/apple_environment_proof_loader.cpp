/*
 * Runs the native proof reads one at a time and turns each outcome into a text or an ApiException.
 * load() and refresh() both enter start(), which joins the pending read, refuses, or starts a new
 * read with a timer beside it. The timer and the settle callback compete for the shared State: the
 * one that still finds the pending completer under its own id takes it and answers the callers. A
 * failed read starts the cool-down, during which start() can throw the remembered failure without
 * a native call.
 */
#include "api/payment/apple_environment_proof_loader.h"

#include "api/client/api_exception.h"
#include "async/completer.h"
#include "async/fire_and_forget.h"
#include "platform/channels/platform_channel_error.h"
#include "utils/clock.h"

#include <array>
#include <optional>

namespace {

// The native error domains that may appear in the failure data. One that is not listed is left
// out, while the failure itself is still reported.
const std::array<const char *, 6> kKnownDomains = {"SKErrorDomain", "SKInternalErrorDomain", "ASDErrorDomain",
    "AMSErrorDomain", "NSURLErrorDomain", "StoreKit.StoreKitError"};

QString messageFor(const QString &reason)
{
    if (reason == QLatin1String("bridge_unavailable"))
        return QStringLiteral("当前版本无法读取 Apple 会员凭证，请重新打开应用后重试");
    if (reason == QLatin1String("timeout"))
        return QStringLiteral("读取 Apple 会员凭证超时，请稍后重试");
    if (reason == QLatin1String("pending_native"))
        return QStringLiteral("Apple 会员凭证仍在读取中，请稍后重试");
    // "invalid_proof", "unverified" and "unavailable" share this text; they differ only in the
    // "reason" of the failure data.
    return QStringLiteral("Apple 会员凭证暂时无法读取，请稍后重试");
}

// Rethrows the stored exception to find its type. An ApiException, such as the "invalid_proof"
// made in runNativeRead(), passes unchanged; anything unknown ends as "unavailable".
ApiException mapFailure(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const ApiException &failure) {
        return failure;
    } catch (const PlatformChannelError &channelError) {
        if (channelError.kind() == PlatformChannelError::Kind::missingHandler)
            return AppleEnvironmentProofLoader::failure(QStringLiteral("bridge_unavailable"));
        // A reply that could not be decoded carries no native code or details worth passing on.
        if (channelError.kind() != PlatformChannelError::Kind::platform)
            return AppleEnvironmentProofLoader::failure(QStringLiteral("unavailable"));
        Json extra = Json::object();
        const Json &details = channelError.details();
        if (details.is_object()) {
            const auto domain = details.find("domain");
            if (domain != details.end() && domain->is_string()) {
                for (const char *known : kKnownDomains) {
                    if (domain->get_ref<const std::string &>() == known)
                        extra["domain"] = *domain;
                }
            }
            const auto nativeCode = details.find("native_code");
            if (nativeCode != details.end() && nativeCode->is_number_integer()) {
                // Only codes within the signed 32-bit range are passed on: -1009 is, 2147483648 is
                // not. Unsigned values are compared as unsigned, since 18446744073709551615 read
                // as a qint64 would be -1 and seem to fit.
                const bool fits = nativeCode->is_number_unsigned()
                    ? nativeCode->get<quint64>() <= 2'147'483'647ULL
                    : (nativeCode->get<qint64>() >= -2'147'483'648LL && nativeCode->get<qint64>() <= 2'147'483'647LL);
                if (fits)
                    extra["native_code"] = *nativeCode;
            }
        }
        const QString reason = channelError.code() == QLatin1String("apple_app_proof_unverified")
            ? QStringLiteral("unverified")
            : QStringLiteral("unavailable");
        return AppleEnvironmentProofLoader::failure(reason, std::move(extra));
    } catch (...) {
        return AppleEnvironmentProofLoader::failure(QStringLiteral("unavailable"));
    }
}

} // namespace

// What one loader's calls share. The callbacks made in start() hold it weakly, while a running
// native read holds it strongly, so it can outlive the loader object until that read ends.
struct AppleEnvironmentProofLoader::State {
    ChannelRead read;
    ChannelRead refreshRead;
    Clock *clock = nullptr;
    // Set while callers wait for an answer. After a time-out it is empty although inFlight is
    // still true.
    std::optional<Completer<QString>> pending;
    quint64 pendingId = 0;
    quint64 lastReadId = 0;
    bool inFlight = false;
    bool pendingIsRefresh = false;
    std::optional<ApiException> lastFailure;
    // Decides whether a refresh may override the remembered failure: it may after a plain load,
    // not after another refresh.
    bool lastFailureFromRefresh = false;
    quint64 failureId = 0;
    std::unique_ptr<ClockTimer> readTimer;
    std::unique_ptr<ClockTimer> coolDownTimer;

    // Remembers a failure for kCoolDown. The id ties each timer to its own failure: a tick meant
    // for failure 1 leaves failure 2 in place. The lambda can capture this because State owns the
    // timer.
    void coolDown(const ApiException &failure, bool fromRefresh)
    {
        lastFailure = failure;
        lastFailureFromRefresh = fromRefresh;
        const quint64 id = ++failureId;
        coolDownTimer = clock->createTimer();
        QObject::connect(coolDownTimer.get(), &ClockTimer::timeout, [this, id]() {
            if (failureId == id)
                lastFailure.reset();
        });
        coolDownTimer->start(kCoolDown, true);
    }
};

namespace {

// The native call; the outcome counts only while its read is still the pending one.
QCoro::Task<void> runNativeRead(std::shared_ptr<void> keep, AppleEnvironmentProofLoader::ChannelRead read,
    std::function<void(std::optional<QString>, std::exception_ptr)> settle)
{
    std::optional<QString> text;
    std::exception_ptr error;
    try {
        const Json reply = co_await read();
        // A null or any other reply that is not a string becomes an empty text and so ends as
        // "invalid_proof". The limit counts UTF-16 units, and a text of exactly kMaxProofLength
        // passes.
        const QString proof = reply.is_string() ? QString::fromStdString(reply.get<std::string>()) : QString();
        if (proof.isEmpty() || proof.size() > AppleEnvironmentProofLoader::kMaxProofLength)
            error = std::make_exception_ptr(AppleEnvironmentProofLoader::failure(QStringLiteral("invalid_proof")));
        else
            text = proof;
    } catch (...) {
        error = std::current_exception();
    }
    // Called outside the try block, so an exception from settle is not taken for a failure of the
    // read and settled a second time.
    settle(std::move(text), error);
    // This reference holds the State through the whole read. settle has only a weak pointer, and
    // still finds the State to answer waiting callers when the loader object is already gone.
    Q_UNUSED(keep);
}

// A plain load that joined a refresh waits at most the plain limit of its own; that time-out starts no cool-down.
QCoro::Task<QString> boundedJoin(QCoro::Task<QString> shared, Clock &clock)
{
    // The shared read and the timer compete here. If a load joins 10 s into a refresh, it times
    // out at 25 s, while the refresh goes on for its own callers up to its 120 s.
    Completer<QString> race;
    race.completeFrom(std::move(shared));
    auto timer = clock.createTimer();
    QObject::connect(timer.get(), &ClockTimer::timeout, [race]() mutable {
        race.fail(AppleEnvironmentProofLoader::failure(QStringLiteral("timeout")));
    });
    timer->start(AppleEnvironmentProofLoader::kLoadLimit, true);
    co_return co_await race.future();
}

} // namespace

AppleEnvironmentProofLoader::AppleEnvironmentProofLoader(ChannelRead read, ChannelRead refreshRead, Clock &clock)
    : m_state(std::make_shared<State>())
{
    m_state->read = std::move(read);
    m_state->refreshRead = std::move(refreshRead);
    m_state->clock = &clock;
}

AppleEnvironmentProofLoader::~AppleEnvironmentProofLoader() = default;

ApiException AppleEnvironmentProofLoader::failure(const QString &reason, Json extraData)
{
    Json data = Json::object();
    data["stage"] = "app_transaction_proof";
    data["reason"] = reason.toStdString();
    if (extraData.is_object()) {
        // Copied after "stage" and "reason", so an extra entry under one of those names would
        // replace it. mapFailure() adds only "domain" and "native_code".
        for (auto it = extraData.begin(); it != extraData.end(); ++it)
            data[it.key()] = it.value();
    }
    const auto type = reason == QLatin1String("timeout") ? ApiExceptionType::timeout : ApiExceptionType::business;
    return ApiException(type, messageFor(reason), std::nullopt, std::nullopt, std::nullopt, std::move(data));
}

// Coroutines, so that an immediate refusal reaches the caller when it awaits, like every other failure.
QCoro::Task<QString> AppleEnvironmentProofLoader::load()
{
    co_return co_await start(false);
}

QCoro::Task<QString> AppleEnvironmentProofLoader::refresh()
{
    co_return co_await start(true);
}

// Not a coroutine itself: its refusals are thrown at the call, and load() and refresh() carry them
// into their own tasks. The checks go in order from a pending read to a native call still running
// to a remembered failure, and only then does a new read begin.
QCoro::Task<QString> AppleEnvironmentProofLoader::start(bool isRefresh)
{
    State &state = *m_state;
    // A call joins a pending read of its own kind. A plain load also joins a refresh, but a
    // refresh is refused during a plain load, which calls a different channel method.
    if (state.pending) {
        if (!isRefresh && state.pendingIsRefresh)
            return boundedJoin(state.pending->future(), *state.clock);
        if (isRefresh && !state.pendingIsRefresh)
            throw failure(QStringLiteral("pending_native"));
        return state.pending->future();
    }
    // A read that timed out is still running natively; a second one must not start beside it.
    if (state.inFlight)
        throw failure(QStringLiteral("pending_native"));
    // During the cool-down a plain load gets the remembered failure whichever kind of call it came
    // from.
    if (state.lastFailure) {
        if (!isRefresh || state.lastFailureFromRefresh)
            throw *state.lastFailure;
        state.lastFailure.reset();
    }

    const quint64 id = ++state.lastReadId;
    Completer<QString> completer;
    // The state is filled in before the native call starts, because a read that ends at once runs
    // settle within this call, and settle must find the pending completer and its id.
    state.pending = completer;
    state.pendingId = id;
    state.inFlight = true;
    state.pendingIsRefresh = isRefresh;

    // The State owns the timer and the timer's connection owns the lambda, so a strong pointer
    // here would form a cycle and keep the State alive.
    std::weak_ptr<State> weak = m_state;
    state.readTimer = state.clock->createTimer();
    QObject::connect(state.readTimer.get(), &ClockTimer::timeout, [weak, id, isRefresh]() {
        const auto locked = weak.lock();
        if (!locked || !locked->pending || locked->pendingId != id)
            return;
        auto read = *locked->pending;
        // inFlight stays true, so calls get "pending_native" until the native call returns. If a
        // plain load times out at 15 s and the native side ends at 17 s, a further load gets the
        // remembered time-out until 20 s, while a refresh may start.
        locked->pending.reset();
        const ApiException timedOut = failure(QStringLiteral("timeout"));
        locked->coolDown(timedOut, isRefresh);
        read.fail(timedOut);
    });
    state.readTimer->start(isRefresh ? kRefreshLimit : kLoadLimit, true);

    auto settle = [weak, id, isRefresh](std::optional<QString> text, std::exception_ptr error) {
        const auto locked = weak.lock();
        if (!locked)
            return;
        // After a time-out pending is empty, so a late outcome is dropped, even a good one.
        if (locked->pending && locked->pendingId == id) {
            auto read = *locked->pending;
            locked->pending.reset();
            if (text) {
                read.complete(*text);
            } else {
                const ApiException mapped = mapFailure(error);
                locked->coolDown(mapped, isRefresh);
                read.fail(mapped);
            }
        }
        // Reached by a late outcome too; this is where inFlight is cleared, which lets the next
        // read start.
        if (locked->lastReadId == id) {
            if (locked->readTimer)
                locked->readTimer->stop();
            locked->inFlight = false;
            locked->pendingIsRefresh = false;
        }
    };
    // Taken from the local completer before the native call, which may settle at once and empty
    // state.pending.
    auto future = completer.future();
    fireAndForget(runNativeRead(m_state, isRefresh ? state.refreshRead : state.read, std::move(settle)));
    return future;
}

/*
 * Plays the native end of the StoreKit channel over a local messenger. Incoming messages reach
 * answer(), which decodes and records them, then either parks them for settle() or replies from
 * the script. deliver() covers the opposite direction, from host to app, and its calls are not
 * recorded.
 */
#include "support/fake_store_kit_host.h"

#include "platform/channels/platform_channels.h"
#include "platform/channels/standard_method_codec.h"

#include <algorithm>

namespace testsupport {

namespace {

// `missing` wins over `errorCode`, which wins over `value`. No reply differs from a success
// carrying null, which is still an encoded envelope.
PlatformMessenger::Reply encodeAnswer(const StoreKitAnswer &answer)
{
    if (answer.missing)
        return std::nullopt;
    if (answer.errorCode)
        return StandardMethodCodec::encodeErrorEnvelope(*answer.errorCode, answer.errorMessage, answer.errorDetails);
    return StandardMethodCodec::encodeSuccessEnvelope(answer.value);
}

} // namespace

FakeStoreKitHost::FakeStoreKitHost(LocalPlatformMessenger &messenger)
    : m_messenger(messenger)
{
    // The handler captures this, so the host must outlive any message routed to it.
    m_messenger.setHostHandler(QString::fromLatin1(PlatformChannels::kMembershipStoreKit),
        [this](QByteArray message) { return answer(std::move(message)); });
}

// Scripts are reusable: one answers every later call until replaced.
void FakeStoreKitHost::script(const QString &method, StoreKitAnswer answer)
{
    m_scripts.insert(method, std::move(answer));
}

// Takes precedence over a script and stays on; settling a call does not lift it.
void FakeStoreKitHost::hold(const QString &method)
{
    m_holding.insert(method, true);
}

void FakeStoreKitHost::settle(const QString &method, StoreKitAnswer answer)
{
    auto &held = m_held[method];
    // With nothing waiting, the answer is dropped, not kept for a later call.
    if (held.isEmpty())
        return;
    // Removed from the list before completing, so anything resumed by it no longer sees it as
    // held.
    held.takeFirst().complete(std::move(answer));
}

int FakeStoreKitHost::heldCount(const QString &method) const
{
    return static_cast<int>(m_held.value(method).size());
}

int FakeStoreKitHost::callsOf(const QString &method) const
{
    return static_cast<int>(std::count_if(
        m_calls.cbegin(), m_calls.cend(), [&](const PlatformMethodCall &call) { return call.method == method; }));
}

QCoro::Task<PlatformMessenger::Reply> FakeStoreKitHost::answer(QByteArray message)
{
    const auto call = StandardMethodCodec::decodeMethodCall(message);
    if (!call)
        co_return std::nullopt;
    // Recorded before any waiting, so callsOf() also counts held and unscripted calls.
    m_calls.append(*call);
    if (m_holding.value(call->method)) {
        Completer<StoreKitAnswer> held;
        // The stored copy and the local one must share one state, since settle() completes the
        // stored one.
        m_held[call->method].append(held);
        auto waiting = held.future();
        const StoreKitAnswer settled = co_await std::move(waiting);
        co_return encodeAnswer(settled);
    }
    const auto scripted = m_scripts.constFind(call->method);
    if (scripted == m_scripts.cend())
        co_return std::nullopt;
    co_return encodeAnswer(*scripted);
}

QCoro::Task<std::optional<PlatformMethodResult>> FakeStoreKitHost::deliver(QString method, Json arguments)
{
    const PlatformMethodCall call{std::move(method), std::move(arguments)};
    auto delivering = m_messenger.deliverToApp(
        QString::fromLatin1(PlatformChannels::kMembershipStoreKit), StandardMethodCodec::encodeMethodCall(call));
    const PlatformMessenger::Reply reply = co_await std::move(delivering);
    if (!reply)
        co_return std::nullopt;
    co_return StandardMethodCodec::decodeEnvelope(*reply);
}

} // namespace testsupport

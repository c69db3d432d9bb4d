/*
 * Builds the loaders that read the app-transaction statement over the StoreKit channel, and reads
 * an environment label out of such a statement. load() and refresh() both go through
 * processLoader(), so they meet in one shared loader, and the provider hands out that same one.
 * displayEnvironment() stands apart: it needs no loader and works on the statement's text alone.
 */
#include "api/payment/apple_environment_proof.h"

#include "api/payment/apple_environment_proof_loader.h"
#include "platform/channels/membership_store_kit_channel.h"
#include "providers/ref.h"
#include "utils/clock.h"
#include "utils/json_read.h"

#include <QByteArray>
#include <QStringDecoder>

std::shared_ptr<AppleEnvironmentProofLoader> AppleEnvironmentProof::createLoader(
    MembershipStoreKitChannel &channel, Clock &clock)
{
    MembershipStoreKitChannel *over = &channel;
    return std::make_shared<AppleEnvironmentProofLoader>(
        [over] { return over->invoke(QStringLiteral("appTransactionProof")); },
        [over] { return over->invoke(QStringLiteral("refreshAppTransactionProof")); }, clock);
}

std::shared_ptr<AppleEnvironmentProofLoader> AppleEnvironmentProof::createDesktopLoader()
{
    // This desktop has no native side: a channel without a messenger fails every read as one over the app's
    // messenger would, and the loader keeps it.
    const auto channel = std::make_shared<MembershipStoreKitChannel>();
    return std::make_shared<AppleEnvironmentProofLoader>(
        [channel] { return channel->invoke(QStringLiteral("appTransactionProof")); },
        [channel] { return channel->invoke(QStringLiteral("refreshAppTransactionProof")); }, Clock::system());
}

std::shared_ptr<AppleEnvironmentProofLoader> AppleEnvironmentProof::processLoader()
{
    // Never destroyed: its timers must not outlive the event loop at exit.
    static const auto *loader = new std::shared_ptr<AppleEnvironmentProofLoader>(createDesktopLoader());
    // The copy shares ownership with the static pointer, so a caller that lets go of its copy does
    // not destroy the loader.
    return *loader;
}

QCoro::Task<QString> AppleEnvironmentProof::load()
{
    const auto loader = processLoader();
    auto loading = loader->load();
    co_return co_await std::move(loading);
}

QCoro::Task<void> AppleEnvironmentProof::refresh()
{
    const auto loader = processLoader();
    auto refreshing = loader->refresh();
    co_await std::move(refreshing);
}

const Provider<std::shared_ptr<AppleEnvironmentProofLoader>> appleEnvironmentProofLoaderProvider(
    "appleEnvironmentProofLoaderProvider", [](Ref &) { return AppleEnvironmentProof::processLoader(); });

std::optional<QString> AppleEnvironmentProof::displayEnvironment(const std::optional<QString> &statement)
{
    if (!statement)
        return std::nullopt;
    const QStringList segments = statement->split(QLatin1Char('.'));
    // The payload is the second dot-separated segment, so a text without a dot gives no label.
    if (segments.size() < 2)
        return std::nullopt;
    QByteArray payload = segments.at(1).toLatin1();
    // The payload is filled up with "=" to a multiple of four: 10 characters get two, 8 get none.
    while (payload.size() % 4 != 0)
        payload.append('=');
    // With the abort flag a character outside the alphabet fails the decoding; by default it would
    // be skipped and the rest decoded to other bytes.
    const auto decoded = QByteArray::fromBase64Encoding(
        payload, QByteArray::Base64UrlEncoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    // Malformed UTF-8 would otherwise turn into replacement characters and could still parse as
    // JSON. Stateless also makes a sequence cut off at the end an error.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(*decoded);
    if (utf8.hasError())
        return std::nullopt;
    try {
        const Json json = JsonRead::parse(text.toUtf8());
        const Json *receiptType = JsonRead::find(json, "receiptType");
        // The comparison is exact, so "sandbox" in lower case or a value that is not a string
        // gives no label.
        if (receiptType && *receiptType == Json("Sandbox"))
            return QStringLiteral("sandbox");
        if (receiptType && *receiptType == Json("Production"))
            return QStringLiteral("production");
    } catch (const std::exception &) {
        // An unreadable payload labels nothing.
    }
    return std::nullopt;
}

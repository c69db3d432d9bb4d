#include "api/payment/apple_environment_proof.h"

#include "api/payment/apple_environment_proof_loader.h"
#include "platform/channels/platform_channel_error.h"
#include "providers/ref.h"
#include "utils/clock.h"
#include "utils/json_read.h"

#include <QByteArray>
#include <QStringDecoder>

namespace {

// No host answers the StoreKit channel here.
QCoro::Task<Json> desktopChannelRead()
{
    throw PlatformChannelError(
        PlatformChannelError::Kind::missingHandler, QString(), QStringLiteral("no native handler"));
    co_return Json();
}

} // namespace

std::shared_ptr<AppleEnvironmentProofLoader> AppleEnvironmentProof::createDesktopLoader()
{
    return std::make_shared<AppleEnvironmentProofLoader>(desktopChannelRead, desktopChannelRead, Clock::system());
}

const Provider<std::shared_ptr<AppleEnvironmentProofLoader>> appleEnvironmentProofLoaderProvider(
    "appleEnvironmentProofLoaderProvider", [](Ref &) { return AppleEnvironmentProof::createDesktopLoader(); });

std::optional<QString> AppleEnvironmentProof::displayEnvironment(const std::optional<QString> &statement)
{
    if (!statement)
        return std::nullopt;
    const QStringList segments = statement->split(QLatin1Char('.'));
    if (segments.size() < 2)
        return std::nullopt;
    QByteArray payload = segments.at(1).toLatin1();
    while (payload.size() % 4 != 0)
        payload.append('=');
    const auto decoded = QByteArray::fromBase64Encoding(
        payload, QByteArray::Base64UrlEncoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(*decoded);
    if (utf8.hasError())
        return std::nullopt;
    try {
        const Json json = JsonRead::parse(text.toUtf8());
        const Json *receiptType = JsonRead::find(json, "receiptType");
        if (receiptType && *receiptType == Json("Sandbox"))
            return QStringLiteral("sandbox");
        if (receiptType && *receiptType == Json("Production"))
            return QStringLiteral("production");
    } catch (const std::exception &) {
        // An unreadable payload labels nothing.
    }
    return std::nullopt;
}

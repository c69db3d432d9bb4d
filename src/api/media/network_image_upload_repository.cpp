/*
 * Uploads one image as a multipart form and turns the answer into an address, an asset id or both.
 * The purpose picks the endpoint, the form fields and the name of the id in the answer, so the
 * same flag must reach both the request and the decoder. The decoder runs inside the network
 * client, which reports its format errors.
 */
#include "api/media/network_image_upload_repository.h"

#include "api/client/api_decoders.h"
#include "api/client/network_client.h"
#include "api/feed/content_policy_endpoint.h"
#include "platform/http/form_data.h"
#include "utils/client_error.h"
#include "utils/json_format_error.h"
#include "utils/json_read.h"
#include "utils/media_type.h"
#include "utils/text.h"

#include <QUrl>

namespace {

bool isWebAddress(const QString &text)
{
    const QUrl url(text, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
        && !url.host().isEmpty();
}

} // namespace

NetworkImageUploadRepository::NetworkImageUploadRepository(std::shared_ptr<NetworkClient> client)
    : m_client(std::move(client))
{
}

// Texts are trimmed first, so a blank address counts as missing. An answer with only "asset_id": "
// 7 " gives the id "7" and an empty address, but a malformed address is refused even when an id
// came along.
UploadedImage NetworkImageUploadRepository::decodeAnswer(const Json &data, bool postImage)
{
    const Json &answer = ApiDecoders::object(data);
    UploadedImage image;
    image.url = Text::trim(JsonRead::optionalText(answer, "url").value_or(QString()));
    if (const auto id = JsonRead::optionalText(answer, postImage ? "source_id" : "asset_id"))
        image.assetId = Text::trim(*id);
    if (!image.url.isEmpty() && !isWebAddress(image.url))
        throw JsonFormatError("图片上传响应缺少有效 HTTP(S) 地址");
    if (image.url.isEmpty() && image.assetId.value_or(QString()).isEmpty())
        throw JsonFormatError("图片上传响应缺少地址或资产标识");
    return image;
}

QCoro::Task<UploadedImage> NetworkImageUploadRepository::uploadImage(QByteArray bytes, QString fileName,
    QString contentType, QString purpose, CancelTokenPtr cancelToken, ProgressCallback onSendProgress)
{
    const auto client = m_client;
    // Normalised before the check and sent in that form: " Image/PNG " becomes "image/png".
    const QString type = Text::trim(contentType).toLower();
    const bool postImage = purpose == QStringLiteral("post_source_image_v2");
    if (!MediaType::isValid(type))
        throw ClientError::mediaFormat(QStringLiteral("图片类型无效"));
    FormData form;
    // Only the shared "/media/images" endpoint needs to be told the purpose; "/post-images" serves
    // a single one.
    if (!postImage)
        form.addField(QStringLiteral("purpose"), Text::trim(purpose));
    form.addFile(QStringLiteral("file"), bytes, fileName, type);
    NetworkRequestArgs args;
    args.cancelToken = std::move(cancelToken);
    args.onSendProgress = std::move(onSendProgress);
    NetworkClient::Decoder<UploadedImage> decoder
        = [postImage](const Json &data) { return decodeAnswer(data, postImage); };
    const QString path
        = postImage ? contentPolicyEndpoint(*client, QStringLiteral("/post-images")) : QStringLiteral("/media/images");
    auto request = client->upload<UploadedImage>(path, std::move(form), std::move(decoder), std::move(args));
    UploadedImage image = co_await std::move(request);
    co_return image;
}

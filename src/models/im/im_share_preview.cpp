/*
 * Builds, writes and reads the preview attached to shared content. Received previews pass through
 * publicPreview like local ones, so both obey the same limits and cleaning.
 */
#include "models/im/im_share_preview.h"

#include "models/im/im_text.h"
#include "utils/json_read.h"
#include "utils/text.h"

#include <QUrl>

namespace {

constexpr qsizetype kTitleLimit = 80;
constexpr qsizetype kSummaryLimit = 120;
constexpr qsizetype kImageUrlLimit = 1024;

const char *const kRestrictedMode = "restricted_placeholder";
const char *const kPublicMode = "public_summary";

QString sanitisedText(const QString &text, qsizetype limit)
{
    // Blanking comes before trimming, so a control character at either end becomes a space and is
    // trimmed off. Shortening comes last and counts only what is kept: 81 characters against a
    // limit of 80 become 79 and an ellipsis.
    return ImText::shorten(Text::trim(ImText::replaceUnsafe(text, QLatin1Char(' '))), limit);
}

QString sanitisedImageUrl(const QString &text)
{
    const QString trimmed = Text::trim(text);
    if (Text::utf16Length(trimmed) > kImageUrlLimit)
        return {};
    const QUrl url(trimmed, QUrl::StrictMode);
    const QString scheme = url.scheme();
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")) || url.host().isEmpty()
        || !url.userInfo().isEmpty() || url.hasFragment())
        return {};
    return trimmed;
}

} // namespace

ImSharePreview ImSharePreview::restrictedPlaceholder()
{
    ImSharePreview preview;
    preview.restricted = true;
    return preview;
}

ImSharePreview ImSharePreview::publicPreview(const QString &title, const QString &summary, const QString &imageUrl)
{
    ImSharePreview preview;
    preview.title = sanitisedText(title, kTitleLimit);
    preview.summary = sanitisedText(summary, kSummaryLimit);
    preview.imageUrl = sanitisedImageUrl(imageUrl);
    return preview;
}

Json ImSharePreview::toJson() const
{
    Json json = Json::object();
    json["version"] = 1;
    json["disclosure_mode"] = restricted ? kRestrictedMode : kPublicMode;
    // A restricted preview writes no texts, even if its fields were filled.
    if (!restricted) {
        json["title"] = JsonRead::toStd(title);
        json["summary"] = JsonRead::toStd(summary);
        json["image_url"] = JsonRead::toStd(imageUrl);
    }
    return json;
}

std::optional<ImSharePreview> ImSharePreview::tryDecode(const Json &value)
{
    if (!value.is_object() || !JsonRead::numberEquals(value, "version", 1))
        return std::nullopt;
    const std::optional<QString> mode = JsonRead::stringOrNone(value, "disclosure_mode");
    // A missing mode equals neither name and is refused below. Restricted returns before the texts
    // are read, so texts sent along are dropped.
    if (mode == QLatin1String(kRestrictedMode))
        return restrictedPlaceholder();
    if (mode != QLatin1String(kPublicMode))
        return std::nullopt;
    const auto title = JsonRead::stringOrNone(value, "title");
    const auto summary = JsonRead::stringOrNone(value, "summary");
    const auto imageUrl = JsonRead::stringOrNone(value, "image_url");
    if (!title || !summary || !imageUrl)
        return std::nullopt;
    // An unacceptable image address only empties that field; the preview survives.
    return publicPreview(*title, *summary, *imageUrl);
}

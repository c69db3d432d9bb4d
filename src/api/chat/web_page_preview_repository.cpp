/*
 * Decodes a preview reply into a WebPagePreview, passing each of its texts through one helper that
 * checks presence and length.
 */
#include "api/chat/web_page_preview_repository.h"

#include "api/client/api_decoders.h"
#include "utils/json_format_error.h"
#include "utils/json_read.h"
#include "utils/text.h"

namespace {

// Counts code points, not QString's UTF-16 units, so an emoji stored as a surrogate pair counts
// once. A text over the limit is refused, not cut.
QString webPreviewText(const Json &object, std::string_view key, qsizetype maxCodePoints)
{
    const std::optional<QString> text = JsonRead::stringOrNone(object, key);
    if (!text || Text::codePointLength(*text) > maxCodePoints)
        throw JsonFormatError("Invalid web preview");
    return *text;
}

} // namespace

std::optional<WebPagePreview> WebPagePreview::decode(const Json &data)
{
    const Json &object = ApiDecoders::object(data);
    // An empty optional equals no text, so a reply without a status also gives none, and the other
    // fields are then not looked at.
    if (JsonRead::stringOrNone(object, "status") != QStringLiteral("available"))
        return std::nullopt;
    WebPagePreview preview;
    preview.siteName = webPreviewText(object, "site_name", 80);
    preview.title = webPreviewText(object, "title", 200);
    preview.description = webPreviewText(object, "description", 300);
    return preview;
}

/*
 * Picks the image address for a bubble or a full-screen preview by trying the same two fields in
 * opposite orders, so a blank first choice falls through to the other.
 */
#include "models/im/im_message_contents.h"

#include "utils/text.h"

namespace {

QString firstNonBlank(const std::optional<QString> &first, const std::optional<QString> &second)
{
    for (const auto *candidate : { &first, &second }) {
        if (candidate->has_value() && !Text::isBlank(**candidate))
            return Text::trim(**candidate);
    }
    return {};
}

} // namespace

QString ImImageContent::displayUrl() const
{
    return firstNonBlank(thumbnailUrl, url);
}

QString ImImageContent::previewUrl() const
{
    return firstNonBlank(url, thumbnailUrl);
}

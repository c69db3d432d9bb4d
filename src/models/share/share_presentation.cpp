/*
 * Builds a share's presentation from JSON through the lenient readers, starting from the struct's
 * defaults.
 */
#include "models/share/share_presentation.h"

#include "utils/json_read.h"

SharePresentation SharePresentation::fromJson(const Json &object)
{
    SharePresentation presentation;
    presentation.title = JsonRead::lenientText(object, "title", kDefaultTitle);
    presentation.summary = JsonRead::lenientText(object, "summary");
    presentation.imageUrl = JsonRead::lenientText(object, "image_url");
    presentation.avatarUrl = JsonRead::lenientText(object, "avatar_url");
    presentation.authorName = JsonRead::lenientText(object, "author_name");
    // Held in a local so that begin() and end() walk the same object; the JSON library's
    // entry.key() works on objects alone, hence lenientObject.
    const Json metrics = JsonRead::lenientObject(object, "metrics");
    for (auto entry = metrics.begin(); entry != metrics.end(); ++entry)
        presentation.metrics.insert(JsonRead::fromStd(entry.key()), JsonRead::lenientIntRefusingFloats(entry.value()));
    return presentation;
}

/*
 * Fills a share link from JSON field by field, then cuts down the presentation of a restricted
 * link.
 */
#include "models/share/share_link.h"

#include "utils/json_read.h"

ShareLink ShareLink::fromJson(const Json &object)
{
    ShareLink link;
    link.shareId = JsonRead::lenientIntRefusingFloats(object, "share_id");
    link.shareUrl = JsonRead::lenientText(object, "share_url");
    link.disclosureMode = JsonRead::lenientText(object, "disclosure_mode");
    link.presentation = SharePresentation::fromJson(JsonRead::lenientObject(object, "presentation"));
    link.target = ShareTarget::fromJson(JsonRead::lenientObject(object, "app_target"));
    // Runs once the fields are set. Starting from an empty presentation means that anything not
    // copied here, including fields added later, is dropped for restricted links.
    if (link.restricted()) {
        SharePresentation kept;
        kept.title = link.presentation.title;
        kept.authorName = link.presentation.authorName;
        link.presentation = kept;
    }
    return link;
}

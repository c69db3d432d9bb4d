#include "models/share/share_link.h"

#include "models/share/share_json.h"

ShareLink ShareLink::fromJson(const Json &object)
{
    ShareLink link;
    link.shareId = ShareJson::integer(object, "share_id");
    link.shareUrl = ShareJson::text(object, "share_url");
    link.disclosureMode = ShareJson::text(object, "disclosure_mode");
    link.presentation = SharePresentation::fromJson(ShareJson::object(object, "presentation"));
    link.target = ShareTarget::fromJson(ShareJson::object(object, "app_target"));
    if (link.restricted()) {
        SharePresentation kept;
        kept.title = link.presentation.title;
        kept.authorName = link.presentation.authorName;
        link.presentation = kept;
    }
    return link;
}

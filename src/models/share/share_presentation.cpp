#include "models/share/share_presentation.h"

#include "models/share/share_json.h"
#include "utils/json_read.h"

SharePresentation SharePresentation::fromJson(const Json &object)
{
    SharePresentation presentation;
    presentation.title = ShareJson::text(object, "title", kDefaultTitle);
    presentation.summary = ShareJson::text(object, "summary");
    presentation.imageUrl = ShareJson::text(object, "image_url");
    presentation.avatarUrl = ShareJson::text(object, "avatar_url");
    presentation.authorName = ShareJson::text(object, "author_name");
    const Json metrics = ShareJson::object(object, "metrics");
    for (auto entry = metrics.begin(); entry != metrics.end(); ++entry)
        presentation.metrics.insert(JsonRead::fromStd(entry.key()), ShareJson::integer(entry.value()));
    return presentation;
}

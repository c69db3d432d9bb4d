/*
 * Decodes a prepared publication and gives up at the first malformed member. The state is kept as
 * sent, unknown values included, so callers compare it themselves.
 */
#include "api/post/prepared_post_images.h"

#include "api/client/api_decoders.h"
#include "api/post/post_publication_fields.h"
#include "utils/json_format_error.h"

PreparedPostImages PreparedPostImages::fromJson(const Json &json)
{
    const Json &object = ApiDecoders::object(json);
    PreparedPostImages prepared;
    prepared.id = PostPublicationFields::text(object, "id");
    // Checked as decoded, without trimming, so " a1" throws instead of being quietly turned into
    // another id.
    if (!PostPublicationFields::isHeaderValue(prepared.id))
        throw JsonFormatError("publication id is not a header value");
    prepared.state = PostPublicationFields::text(object, "state");
    prepared.imageUrls = PostPublicationFields::textList(object, "image_urls");
    prepared.postId = PostPublicationFields::decimalOrNone(object, "post_id");
    return prepared;
}

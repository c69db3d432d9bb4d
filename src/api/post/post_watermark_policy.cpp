/*
 * Decodes the author's watermark policy and answers whether a scope is covered by it. fromJson
 * unwraps the object first, and a required member that fails to decode throws, so no half-filled
 * policy is returned.
 */
#include "api/post/post_watermark_policy.h"

#include "api/client/api_decoders.h"
#include "api/post/post_publication_fields.h"

bool PostWatermarkPolicy::applies(const QString &scope) const
{
    // available plays no part here: with eligible and enabled true and scopes holding "creator",
    // applies("creator") is true even while available is false.
    return eligible && enabled && scopes.contains(scope);
}

PostWatermarkPolicy PostWatermarkPolicy::fromJson(const Json &json)
{
    const Json &object = ApiDecoders::object(json);
    PostWatermarkPolicy policy;
    policy.eligible = PostPublicationFields::isTrue(object, "eligible");
    policy.available = PostPublicationFields::isTrue(object, "available");
    policy.enabled = PostPublicationFields::isTrue(object, "enabled");
    policy.scopes = PostPublicationFields::textList(object, "scopes");
    policy.watermarkText = PostPublicationFields::text(object, "watermark_text");
    policy.token = PostPublicationFields::text(object, "token");
    policy.version = PostPublicationFields::truncatedNumber(object, "version");
    return policy;
}

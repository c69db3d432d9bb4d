/*
 * Reduces a scope to its storage key by hashing a JSON array, whose quoting and fixed positions
 * keep "a", "bc" apart from "ab", "c".
 */
#include "stores/post/post_draft_scope.h"

#include "platform/crypto/crypto.h"
#include "utils/json.h"
#include "utils/json_read.h"

namespace {

Json draftScopeInteger(const std::optional<qint64> &value)
{
    return value ? Json(*value) : Json(nullptr);
}

} // namespace

QString PostDraftScope::storageKey() const
{
    // The order and number of these values are part of the key; changing either leaves drafts
    // saved earlier out of load's reach.
    Json values = Json::array();
    values.push_back(JsonRead::toStd(accountId));
    values.push_back(JsonRead::toStd(environment));
    values.push_back(JsonRead::toStd(apiBaseUrl));
    values.push_back(JsonRead::textOrNull(postType));
    values.push_back(draftScopeInteger(communityId));
    values.push_back(draftScopeInteger(activityId));
    values.push_back(draftScopeInteger(activityTopicId));
    // dump() writes non-ASCII as it is and leaves "/" unescaped, as the key's text requires.
    return Crypto::sha256Hex(QByteArray::fromStdString(values.dump()));
}

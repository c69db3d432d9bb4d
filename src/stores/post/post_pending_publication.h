#pragma once

#include "utils/json.h"

#include <QString>

// A publishing request that was sent while its outcome is not known yet (no answer, a time-out, a 5xx, or the
// process ended while it ran). It is kept with the draft it was sent from, so a restart loses neither the text nor
// the request: the next editor of the same context offers "确认发布结果", which reads the outcome back, or sends
// the very same request under the very same key, instead of a second post.
struct PostPendingPublication final {
    enum class Kind {
        // A prepared publication with images: the key is the publication's id; the request its publish body.
        Publication,
        // A post without images, created in one call: the key is that call's; the request its arguments.
        Post,
    };

    Kind kind = Kind::Publication;
    // The account that sent it: a sign-out clears that account's requests (and keeps its drafts).
    QString accountId;
    QString idempotencyKey;
    // A JSON object, kept as it was sent.
    Json request = Json::object();

    // {"kind": "publication" or "post", "account_id", "idempotency_key", "request": object}
    [[nodiscard]] Json toJson() const;
    // Strict, as the draft is: throws JsonFormatError for a missing field, another type or an unknown kind.
    [[nodiscard]] static PostPendingPublication fromJson(const Json &json);

    friend bool operator==(const PostPendingPublication &, const PostPendingPublication &) = default;
};

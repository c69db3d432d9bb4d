#pragma once

#include "stores/post/post_pending_publication.h"
#include "utils/json.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

// One image of a draft, kept as its whole file so that a restored draft does not need the picked file.
struct PostDraftImage final {
    QByteArray bytes; // never empty
    QString fileName;
    QString mimeType;
    // The server's id when the image had been uploaded before the draft was saved.
    std::optional<QString> assetId;

    // {"bytes": base64, "file_name", "mime_type", "asset_id": text or null}
    [[nodiscard]] Json toJson() const;
    // Strict: throws JsonFormatError for a value of another type, bad base64 or empty bytes ("草稿图片为空").
    [[nodiscard]] static PostDraftImage fromJson(const Json &json);

    friend bool operator==(const PostDraftImage &, const PostDraftImage &) = default;
};

struct PostDraftTopic final {
    qint64 id = 0;
    QString name;

    [[nodiscard]] Json toJson() const;

    friend bool operator==(const PostDraftTopic &, const PostDraftTopic &) = default;
};

// What the publish editor keeps on this device when the user leaves it.
struct PostDraft final {
    static constexpr int kMaxImages = 9;

    QString content;
    QList<PostDraftImage> images;
    QList<PostDraftTopic> topics;
    std::optional<qint64> communityId;
    std::optional<QString> communityName;
    std::optional<QString> locationText;
    bool showLocation = false;
    // The request sent from this draft whose outcome is not known yet. The store keeps it beside the draft object
    // in the same file (so both are written at once), never inside it: toJson and fromJson leave it out.
    std::optional<PostPendingPublication> pendingPublication;

    // Keys in the stored order: content, images, topics, community_id, community_name, location_text, show_location.
    [[nodiscard]] Json toJson() const;
    // Strict: every key present with its type; more than nine images fail with "草稿超出发布限制".
    [[nodiscard]] static PostDraft fromJson(const Json &json);

    friend bool operator==(const PostDraft &, const PostDraft &) = default;
};

// The name a draft keeps for a picked file: its last path element, split at "/" and at "\" alike (a picked path
// may be written either way on Windows).
[[nodiscard]] QString postDraftFileName(const QString &pickedPath);

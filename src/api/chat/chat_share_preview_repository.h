#pragma once

#include "async/cancel_token.h"
#include "models/share/share_presentation.h"
#include "models/share/share_target.h"
#include "utils/json.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

enum class ChatSharePreviewState { Public, Restricted, Unavailable };

// What the public share endpoint tells about a share link found in a chat message.
struct ChatSharePreview final {
    ChatSharePreviewState state = ChatSharePreviewState::Unavailable;
    std::optional<ShareTarget> appTarget; // public and restricted
    std::optional<SharePresentation> presentation; // public only

    // Available post, creator or community with a public summary: public; with a restricted placeholder:
    // restricted; anything else unavailable. Never fails.
    [[nodiscard]] static ChatSharePreview fromJson(const Json &object);
    [[nodiscard]] static const ChatSharePreview &unavailable();

    friend bool operator==(const ChatSharePreview &, const ChatSharePreview &) = default;
};

// GET "/api/public/v1/shares/<token>" on the API's origin. A token that is not a share token fails with a format
// error before any request; other failures are ApiException.
class ChatSharePreviewRepository {
public:
    virtual ~ChatSharePreviewRepository() = default;

    [[nodiscard]] virtual QCoro::Task<ChatSharePreview> load(QString token, CancelTokenPtr cancelToken) = 0;
};

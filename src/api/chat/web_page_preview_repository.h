#pragma once

#include "async/cancel_token.h"
#include "utils/json.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

// What the platform tells about a linked page; the client never fetches the page itself.
struct WebPagePreview final {
    QString siteName; // at most 80 code points
    QString title; // at most 200 code points
    QString description; // at most 300 code points; may be empty

    // The reply's data: an object (else the shared object decoder's error); none unless "status" is "available";
    // then "site_name", "title" and "description" must be texts within their limits, else a format error
    // "Invalid web preview".
    [[nodiscard]] static std::optional<WebPagePreview> decode(const Json &data);

    friend bool operator==(const WebPagePreview &, const WebPagePreview &) = default;
};

// Asks the platform for a preview of one web address (POST "/chat/web-preview"); failures are ApiException.
class WebPagePreviewRepository {
public:
    virtual ~WebPagePreviewRepository() = default;

    [[nodiscard]] virtual QCoro::Task<std::optional<WebPagePreview>> load(QString url, CancelTokenPtr cancelToken) = 0;
};

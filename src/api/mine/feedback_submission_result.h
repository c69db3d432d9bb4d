#pragma once

#include "utils/json.h"

#include <QtGlobal>

// The ticket the server accepted.
struct FeedbackSubmissionResult final {
    // Always positive.
    qint64 id = 0;

    // The reply's data, strictly: an object with a positive "id", a non-blank "status" and a "created_at" that
    // parses as a date-time (all read through their text form); only the id is kept. Anything else throws
    // JsonFormatError("反馈提交响应不完整"), which the network client reports as an invalid response.
    [[nodiscard]] static FeedbackSubmissionResult fromJson(const Json &data);

    friend bool operator==(const FeedbackSubmissionResult &, const FeedbackSubmissionResult &) = default;
};

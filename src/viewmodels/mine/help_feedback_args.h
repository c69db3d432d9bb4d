#pragma once

#include "api/mine/feedback_type.h"

#include <QMetaType>
#include <QString>

#include <optional>

// What a caller hands the help and feedback page as the route's extra argument; every field is fixed for the
// page's life. Without an extra the page opens with its defaults.
struct HelpFeedbackArgs final {
    // Used instead of collecting diagnostics when given (the sign-in page and the diagnostics dialog hold one).
    std::optional<QString> seedDiagnostics;
    // Shown at the top and put in front of the description in everything sent or copied.
    std::optional<QString> prefix;
    FeedbackType initialType = FeedbackType::featureSuggestion;
};

Q_DECLARE_METATYPE(HelpFeedbackArgs)

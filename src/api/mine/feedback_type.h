#pragma once

#include <QString>

#include <array>

// The kind of a feedback ticket, in the order the type sheet lists them. The first one is the default.
enum class FeedbackType { featureSuggestion, productSuggestion, serviceSuggestion, visualSuggestion };

namespace FeedbackTypes {

inline constexpr std::array<FeedbackType, 4> kAll { FeedbackType::featureSuggestion,
    FeedbackType::productSuggestion, FeedbackType::serviceSuggestion, FeedbackType::visualSuggestion };

// Sent as "feedback_type".
[[nodiscard]] inline QString apiValue(FeedbackType type)
{
    switch (type) {
    case FeedbackType::featureSuggestion:
        return QStringLiteral("feature_suggestion");
    case FeedbackType::productSuggestion:
        return QStringLiteral("product_suggestion");
    case FeedbackType::serviceSuggestion:
        return QStringLiteral("service_suggestion");
    case FeedbackType::visualSuggestion:
        return QStringLiteral("visual_suggestion");
    }
    return QStringLiteral("feature_suggestion");
}

// Shown to the user.
[[nodiscard]] inline QString label(FeedbackType type)
{
    switch (type) {
    case FeedbackType::featureSuggestion:
        return QStringLiteral("功能建议");
    case FeedbackType::productSuggestion:
        return QStringLiteral("产品建议");
    case FeedbackType::serviceSuggestion:
        return QStringLiteral("服务建议");
    case FeedbackType::visualSuggestion:
        return QStringLiteral("美观建议");
    }
    return QStringLiteral("功能建议");
}

} // namespace FeedbackTypes

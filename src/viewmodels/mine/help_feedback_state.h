#pragma once

#include "api/mine/feedback_type.h"
#include "viewmodels/mine/feedback_evidence.h"
#include "viewmodels/mine/help_faq.h"

#include <QList>
#include <QString>
#include <QtGlobal>

#include <optional>

// A short message the page shows once as a toast; the serial tells a new message from the one already shown,
// also when both read the same.
struct HelpFeedbackMessage final {
    quint64 serial = 0;
    QString text;

    friend bool operator==(const HelpFeedbackMessage &, const HelpFeedbackMessage &) = default;
};

// Everything the help and feedback screen shows.
struct HelpFeedbackState final {
    // Shown in a card on top and put in front of the description in everything sent or copied.
    std::optional<QString> prefix;
    // Trimmed; the questions are the ones matching it, in table order.
    QString faqQuery;
    QList<HelpFaqItem> questions;
    FeedbackType type = FeedbackType::featureSuggestion;
    // As typed, cut at the field's limit.
    QString description;
    QString phone;
    QList<FeedbackEvidence> evidence;
    // Survives failed attempts; renewed by any change of what would be sent and after each success.
    QString idempotencyKey;
    bool submitting = false;
    bool picking = false;
    // Absent until collected (or seeded).
    std::optional<QString> diagnostics;
    bool includeDiagnostics = false;
    bool authenticated = false;
    // The account's moderation capability, as the server last answered.
    bool moderationEnabled = false;
    HelpFeedbackMessage message;

    // The "我的举报" entry is offered. It leads to the account's own reports, which a signed-out visitor (who
    // reaches this screen from the sign-in page) does not have: the router would only send them back to sign in.
    [[nodiscard]] bool showsReportsEntry() const { return authenticated && moderationEnabled; }

    // Description, phone, screenshots and the submit button take input.
    [[nodiscard]] bool editable() const { return !submitting && !picking; }

    friend bool operator==(const HelpFeedbackState &, const HelpFeedbackState &) = default;
};

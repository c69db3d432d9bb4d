#pragma once

#include "components/common/nuvo_icons.h"
#include "utils/instant.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
struct NuvoTextStyle;
struct CompanionBooking;
struct CompanionDispute;
struct CompanionProviderSummary;
struct CompanionReview;

// The read-only blocks of the booking page, each made from the record the page hands over: they read nothing
// and send nothing. Texts of the service and of other users are plain text.

// The state: centred with a tinted icon while matching (a held candidate for staff), else a panel row.
[[nodiscard]] QWidget *companionBookingStatusSection(const CompanionBooking &booking);
// The progress strip and the dated facts; now decides whether a staff member is still held.
[[nodiscard]] QWidget *companionOrderLifecycle(const CompanionBooking &booking, Instant now);
// Product with its cover, times, party and the buyer's notes.
[[nodiscard]] QWidget *companionBookingSummarySection(const CompanionBooking &booking);
// The staff member's public profile; userId (the booking's staff user) lets the viewer's remark win.
[[nodiscard]] QWidget *companionProviderSection(std::optional<qint64> userId, const CompanionProviderSummary &profile);
// After-sales progress, one block per dispute; open is called with the dispute's id.
[[nodiscard]] QWidget *companionDisputesSection(
    const QList<CompanionDispute> &disputes, bool buyerView, std::function<void(const QString &)> open);
[[nodiscard]] QWidget *companionReviewContent(const CompanionReview &review);

// The texts of a dispute block in order (without its button), for the buyer's view or another.
[[nodiscard]] QStringList companionDisputeLines(const CompanionDispute &dispute, bool buyerView);
// The line of a staff profile's rating: "4.8 / 5 · 12 条评价", "暂无历史服务评价", or empty for none.
[[nodiscard]] QString companionProviderRatingLine(const CompanionProviderSummary &profile);
// The qualification line: lasting, dated, or empty.
[[nodiscard]] QString companionProviderQualificationLine(const CompanionProviderSummary &profile);

// A plain-text, wrapping label of the booking page in a text style.
[[nodiscard]] QLabel *companionBookingText(const QString &text, const NuvoTextStyle &style, const QString &key = {});

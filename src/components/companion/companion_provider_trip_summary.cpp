/*
 * Prepares the texts that sum up a booking's trip and shows them in a widget beside the cover. The
 * texts are derived apart from the widget, so the painted request card uses the same wording
 * without creating widgets. The widget takes them once at construction and builds its rows from
 * them.
 */
#include "components/companion/companion_provider_trip_summary.h"

#include "api/companion/companion_booking.h"
#include "api/companion/companion_service_formats.h"
#include "components/common/nuvo_label.h"
#include "components/companion/companion_cover.h"
#include "components/companion/companion_provider_workbench_views.h"
#include "components/companion/companion_style.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

CompanionProviderTripLines CompanionProviderTripLines::of(const CompanionBooking &booking)
{
    CompanionProviderTripLines lines;
    lines.title = booking.productTitle;
    lines.date = companionServiceDate(booking.startAt);
    lines.clock = companionServiceClock(booking.startAt) + QStringLiteral(" – ") + companionServiceClock(booking.endAt);
    const QString hours = companionServiceHours(booking);
    // The separator is added together with the hours, so a booking without them doesn't end in a
    // loose dot.
    if (!hours.isEmpty())
        lines.clock += QStringLiteral(" · ") + hours;
    lines.people = companionServicePeople(booking);
    // May be empty; both the widget here and the painted card then leave out the line.
    lines.location = booking.locationName;
    return lines;
}

CompanionProviderTripSummary::CompanionProviderTripSummary(const CompanionBooking &booking, QWidget *parent)
    : QWidget(parent)
    , m_lines(CompanionProviderTripLines::of(booking))
{
    const CompanionStyle &style = CompanionStyle::standard();
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(style.panelSpacing);
    // Created without a parent: adding it to the row, which is this widget's layout, makes this
    // widget its owner.
    m_cover = new CompanionCover(booking.serviceType, booking.coverImageUrl, kCoverHeight, kCoverWidth, true);
    row->addWidget(m_cover, 0, Qt::AlignTop);
    auto *column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    column->addWidget(companionProviderText(m_lines.title, style.cardTitle, QStringLiteral("trip-title")));
    column->addWidget(companionProviderText(m_lines.date, style.cardLine, QStringLiteral("trip-date")));
    column->addWidget(companionProviderText(m_lines.clock, style.cardLine, QStringLiteral("trip-clock")));
    column->addWidget(companionProviderText(m_lines.people, style.cardLine, QStringLiteral("trip-people")));
    if (!m_lines.location.isEmpty())
        column->addWidget(companionProviderText(m_lines.location, style.cardLine, QStringLiteral("trip-location")));
    // Takes up spare height, so the lines stay together at the top next to a taller cover.
    column->addStretch(1);
    // Hands the column and its labels to this widget, and the stretch of 1 gives the text all the
    // width the cover leaves.
    row->addLayout(column, 1);
}

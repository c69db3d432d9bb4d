#pragma once

#include "constants/theme/nuvo_text_style.h"

#include <QColor>

// Looks of the companion views (covers with their painted landscape, the home entry), in logical pixels.
struct CompanionStyle final {
    // Cover.
    int coverRadius = 16;
    int coverCompactRadius = 12;
    int coverFadeInMs = 180;

    // Painted landscape.
    QColor skyTop; // pale green, top left of the diagonal
    QColor skyBottom; // pale sand, bottom right
    QColor sun;
    QColor hills[3]; // back to front, light to dark green
    QColor tower; // cream towers of the default service
    QColor roof; // brown roofs
    QColor path; // pale yellow path of other services

    // Entry surfaces.
    int surfaceRadius = 12;
    QColor surfaceBorder; // hairline light grey
    QColor surface; // white
    QColor tintedSurface; // light green of the orders row
    int entryPadding = 12;
    int entrySpacing = 8;
    int entryOuterSpacing = 10;
    int demandCoverSize = 58;
    int rowIconSize = 20;
    int rowMinHeight = 44;
    NuvoTextStyle entryTitle; // medium weight
    NuvoTextStyle entrySubtitle; // small, grey
    NuvoTextStyle noticeTitle;
    QColor icon; // accent green
    int recentCoverSize = 54;
    int tileIconSize = 24; // the benefits tiles
    int linkIconSize = 22; // the service links
    // Rows inside a surface keep off its hairline and rounded corners.
    int surfaceContentInset = 4;
    QColor shortcutAmber; // "待付款", the coupons tile
    QColor shortcutBlue; // "待出行"
    QColor shortcutPurple; // "售后"
    QColor tilePink; // the mall or income and the invite or records tiles

    // Panels, badges, titles and steps of the companion screens.
    int panelRadius = 16;
    int panelPadding = 16;
    int panelSpacing = 12;
    int panelOuterSpacing = 6; // a little space above and below a panel
    QColor accent; // the badge's default colour, selected steps
    QColor amber; // pending bookings, notes that wait on the user
    QColor grey; // steps after the current one, their connectors
    qreal badgeFillOpacity = 0.09;
    NuvoTextStyle badgeText; // small, medium weight
    NuvoTextStyle sectionTitle; // the theme's medium title
    NuvoTextStyle stepText; // small
    int stepRadius = 14; // times the text scale
    int stepTextGap = 8;
    // The page and its command banner.
    QColor pageBackground; // warm off-white
    QColor bannerFill; // light green
    NuvoTextStyle bannerText;
    int progressHeight = 3;
    int asyncSpinnerInset = 24;
    // The invitation campaign sheet takes at most this share of the window's height.
    qreal campaignSheetHeightFraction = 0.7;
    NuvoTextStyle failureText;
    // The booking card of a bookings list.
    NuvoTextStyle cardTitle; // bold, the product
    NuvoTextStyle cardLine; // the time and party size, grey
    NuvoTextStyle cardName; // medium, the staff member
    NuvoTextStyle cardAmount; // bold, accent green
    QFont cardButton; // small, medium weight
    // The friend rows of the on-site contact picker.
    int friendRowHeight = 64;
    int friendRowPadding = 12;
    int friendRowRadius = 12;
    int friendRowGap = 12; // between the avatar, the texts and the mark
    int friendAvatarSize = 40;
    int friendMarkSize = 18;
    int friendMarkDot = 8; // the dot of the chosen friend's mark
    int friendLineGap = 2; // between the name and the number
    qreal friendDisabledOpacity = 0.5; // avatar and mark while the friendship is verified
    QColor friendRowBorder; // hairline; the accent for the chosen friend
    QColor friendMutedText; // the texts while the friendship is verified
    QColor friendMarkRing; // the ring of an unchosen friend's mark
    NuvoTextStyle friendName; // medium, the shown name
    NuvoTextStyle friendNumber; // small, grey, "CoBo号" and the public number
    QFont friendInitial; // the initial on the avatar's ground while there is no picture

    // The benefits screens: points, coupons, the mall, invitations, their records and the income.
    QColor benefitGreen; // gains, statuses, the points an item costs, the cash to withdraw
    QColor benefitAmber; // rewards still under review
    QColor benefitGrey; // captions, times and notes
    QColor benefitDark; // the text of the benefits screens, the close mark of the campaign sheet
    QColor benefitDivider; // the hairlines inside the invitation and income balance cards
    NuvoTextStyle benefitHeadline; // the invitation's headline, the campaign sheet's title
    NuvoTextStyle benefitRowTitle; // an appeal's or a campaign's title
    NuvoTextStyle benefitBody; // reasons, resolutions, held amounts, withdrawal rules
    NuvoTextStyle benefitSmall; // the points a redemption took, the invitation link
    NuvoTextStyle benefitCaption; // grey captions, times, rules and notes
    NuvoTextStyle benefitNotice; // grey: no campaign running, the income balance's caption
    NuvoTextStyle benefitStatus; // a coupon's status on its ticket
    NuvoTextStyle benefitStatusLine; // an appeal's or a withdrawal's status
    NuvoTextStyle benefitPrice; // the points a mall item costs
    NuvoTextStyle benefitReward; // the reward of the current campaign
    NuvoTextStyle benefitCode; // the invitation code in its dialog
    NuvoTextStyle benefitRecordStatus; // an invitation record's status
    NuvoTextStyle benefitRecordAmount; // an invitation record's reward
    NuvoTextStyle benefitWithdrawalAmount; // a withdrawal record's amount
    NuvoTextStyle benefitCouponTitle; // a coupon's title on its ticket
    NuvoTextStyle benefitText; // a line of a record's field or of the claim request's rules
    NuvoTextStyle benefitFieldLabel; // the label over the withdrawal's amount field
    int pointsAmountSize = 34; // the available points on the points card
    int ledgerTextSize = 14; // a points ledger row's label and amount (the amount demi-bold)
    int benefitBalanceAmountSize = 22; // the invitation balance's two amounts
    int incomeAmountSize = 28; // the cash to withdraw on the income tab and the withdrawal page
    int benefitCloseIconSize = 22; // the close mark of the campaign sheet
    QColor onAccent; // white: marks and labels on the accent (a step's number or tick, the request's action)
    QColor benefitNoteFill; // the ground of a benefits note
    QColor pointsHeroFill; // the ground of the points card
    QColor ticketSurface; // white: a coupon ticket's card
    QColor ticketStubTop; // the stub's gradient, from its top left
    QColor ticketStubBottom; // to its bottom right
    QColor ticketStubText; // white: the amount on the stub
    QColor invitationStepFill; // the numbered circle of an invitation step
    QColor invitationStepText; // white: its number
    QColor coinFill; // a gold coin of the points card and the gift picture: the disc
    QColor coinRing; // its lighter ring
    QColor coinBar; // its darker bar
    QColor giftGlow; // the gift picture: the pale green oval behind the gift
    QColor giftShadow; // the oval under it
    QColor giftSparkle; // the two gold dots
    QColor giftSparkleLight; // the lighter gold dot
    QColor giftBox; // the box
    QColor giftLid; // its lid
    QColor giftRibbon; // the ribbon across the box and the lid
    QColor giftBowLeft; // the bow's left loop
    QColor giftBowRight; // its right loop
    QColor giftKnot; // the knot between them
    int requestMoneyTextSize = 22; // the fee on a provider's request card (bold, accent green)

    // The contact picker of a booking and the action bar of a booking.
    NuvoTextStyle pickerTitle; // "选择现场联系人"
    NuvoTextStyle pickerNote; // the rule under the title
    NuvoTextStyle pickerError; // why the chosen friend cannot be the contact
    NuvoTextStyle pickerEmpty; // no friend to choose
    NuvoTextStyle pickerName; // the chosen friend's name in the confirmation
    NuvoTextStyle pickerDetail; // the CoBo number and the terms in the confirmation
    QColor disabledText; // an outlined action while it is off
    QColor actionBar; // the strip under a booking's actions
    QColor actionBarLine; // the hairline on top of it
    QColor actionBorder; // the border of a booking's outlined actions
    NuvoTextStyle actionText; // an outlined action's label
    QColor actionWarning; // an outlined action that warns (cancelling, refusing)
    NuvoTextStyle actionLine; // a line of a booking action's dialog
    NuvoTextStyle actionNote; // a small line of it: the field's label, the code's expiry
    NuvoTextStyle actionCode; // the digits of a check-in code

    // Texts of the cancellation form, the contacts page, the home entry's buttons and the records.
    NuvoTextStyle formError; // why the cancellation reason is refused, under its field
    NuvoTextStyle formCounter; // the reason's count of characters beside it
    NuvoTextStyle decisionText; // a contact's accept or decline button on the contacts page
    NuvoTextStyle entryButtonText; // the home entry's filled and text buttons
    int recordHeroTextSize = 18; // the outcome under a record's disc (demi-bold, in the record's colour)
    int calendarRowTextSize = 14; // a row of the calendar's day list, which sets the row's height

    // Text sizes of the reservation page and form (their colours are the theme's text and muted text).
    int reserveTitleTextSize = 17; // the product's title
    int reserveStepperTextSize = 15; // a stepper's label and its count
    int reserveRowTextSize = 14; // a cost row, the price field's label, the unavailable notice
    int reserveTotalTextSize = 20; // a cost row's emphasised amount
    int reserveAmountTextSize = 22; // the amount in the bottom bar
    int reserveBodyTextSize = 13; // the fields' labels, the description, the start notice, the rules
    int reserveSmallTextSize = 12; // captions, hints, errors and notes under the fields

    // Texts of the direct demand page and form.
    NuvoTextStyle demandError; // why a field is refused, under it
    int demandPriceTextSize = 18; // the offer in the bottom bar (demi-bold)

    // Texts and colours of the staff calendar.
    QColor calendarAvailable; // available, and the selected day
    QColor calendarReservation; // a reservation, and the incomplete-month warning
    QColor calendarDay; // days of the shown month, the calendar's icon buttons
    NuvoTextStyle calendarMonthTitle; // the month over the grid
    NuvoTextStyle calendarDayHeading; // the day chosen, over its slots
    NuvoTextStyle calendarEmpty; // a day without slots
    NuvoTextStyle calendarText; // the incomplete month's explanation
    NuvoTextStyle calendarWarning; // "本月排期尚未完整显示", in the reservation colour
    NuvoTextStyle calendarNote; // grey: why a day shows no slots
    NuvoTextStyle calendarFootnote; // grey: the rules under the add button and under the day
    NuvoTextStyle calendarLegend; // the legend's labels under the grid
    NuvoTextStyle calendarSlotTime; // a slot's times
    NuvoTextStyle calendarSlotText; // a slot's description

    // The sheet that picks the range of days to take bookings on.
    QColor rangeAccent; // a field being picked or set, the month shown in the month list, the summary
    QColor rangeText; // a date set, the month's title and its arrow
    QColor rangeBorder; // a field or month button not picked
    QColor rangeBarrier; // the shade over the screen behind the sheet
    NuvoTextStyle rangeTitle; // "选择可接日期"
    NuvoTextStyle rangeNote; // the hint under the title; its colour is that of a field not set
    NuvoTextStyle rangeDash; // the dash between the two fields
    NuvoTextStyle rangeFootnote; // "已有预约时段不能重复接单"
    NuvoTextStyle rangeSummary; // the days chosen
    NuvoTextStyle rangeMonth; // the month's title over the grid
    int rangeFieldTextSize = 14; // the two fields and the month list's buttons

    [[nodiscard]] static const CompanionStyle &standard();
};

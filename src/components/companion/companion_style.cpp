/*
 * Fills the one shared table of colours and text styles that the companion views read through
 * CompanionStyle::standard. Values come from three sources: tokens and text roles of the light
 * theme, named primitive colours, and literal hues meant for single screens. The table is built in
 * one pass on first use and then handed out as a const reference. Some entries read entries set
 * earlier in the same pass, so the order of the assignments matters.
 */
#include "components/companion/companion_style.h"

#include "constants/theme/nuvo_color_tokens.h"
#include "constants/theme/nuvo_theme.h"

namespace {

// Replaces whatever alpha the constant carries with the given opacity, from 0 for transparent to 1
// for solid; 0.75 gives about 191 of 255.
QColor companionStyleAlpha(QRgb rgb, qreal opacity)
{
    QColor color = QColor::fromRgba(rgb);
    color.setAlphaF(float(opacity));
    return color;
}

} // namespace

// The lambda runs once, on the first call, and C++ makes other threads wait until it is done. The
// reference stays valid until the program ends, so callers may keep it. Nothing refreshes the
// table later: it keeps the light theme's values as they were on that first call.
const CompanionStyle &CompanionStyle::standard()
{
    static const CompanionStyle style = [] {
        using namespace NuvoPrimitiveColors;
        const NuvoTheme theme = NuvoTheme::light();
        const NuvoColorTokens &c = theme.colors();
        // The starting font of every style built with NuvoTextStyle::make below; each call gives
        // its own size, weight and colour on top of it.
        const QFont base = theme.text(NuvoTextRole::BodyMedium).font;
        CompanionStyle s;
        // Entries taken from primitives like this one do not depend on the theme loaded above,
        // while entries read from c do. fromRgba also takes the alpha from the constant, so a
        // primitive must carry its alpha byte to be visible.
        s.skyTop = QColor::fromRgba(kPaleGreen);
        s.skyBottom = QColor::fromRgba(kWarmLightGrey);
        s.sun = companionStyleAlpha(kWhite, 0.75);
        // Index 0 is the hill painted first, at the back. The colours are translucent and add up
        // where hills overlap: sage at 0.30 under sage at 0.55 covers 1 - 0.70 × 0.45, about 0.69
        // of the sky.
        s.hills[0] = companionStyleAlpha(kSage, 0.30);
        s.hills[1] = companionStyleAlpha(kSage, 0.55);
        s.hills[2] = companionStyleAlpha(kDeepGreen, 0.75);
        s.tower = QColor::fromRgba(kWarmOffWhite);
        // A factor of 170 divides the colour's brightness by 1.7, so a brightness of 170 becomes
        // 100; the hue stays.
        s.roof = QColor::fromRgba(kAmber).darker(170);
        s.path = companionStyleAlpha(kAmber, 0.28);
        s.surfaceBorder = c.outline;
        s.surface = c.surface;
        s.tintedSurface = QColor::fromRgba(kPaleGreen);
        s.entryTitle = NuvoTextStyle::make(base, 15, 500, c.text);
        // The theme's role is taken over whole and only its colour is replaced on the next line,
        // so font changes in the theme reach this style.
        s.entrySubtitle = theme.text(NuvoTextRole::BodySmall);
        s.entrySubtitle.color = c.muted;
        s.noticeTitle = NuvoTextStyle::make(base, 13, 400, c.muted);
        s.icon = c.accent;
        s.shortcutAmber = QColor::fromRgba(kAmber);
        // The order-group and benefit marks only; no other view uses these hues.
        s.shortcutBlue = QColor::fromRgb(0x25, 0x63, 0xEB);
        s.shortcutPurple = QColor::fromRgb(0x7C, 0x3A, 0xED);
        s.tilePink = QColor::fromRgb(0xDB, 0x27, 0x77);
        s.accent = c.accent;
        // Holds the same primitive as shortcutAmber, but as a separate entry: giving one another
        // colour leaves the other as it is, while a change to kAmber reaches both.
        s.amber = QColor::fromRgba(kAmber);
        // Slightly darker than the primitive: a factor of 108 takes a brightness of 216 down to
        // 200.
        s.grey = QColor::fromRgba(kWarmLightGrey).darker(108);
        s.badgeText = NuvoTextStyle::make(base, 12, 500, c.accent);
        s.sectionTitle = theme.text(NuvoTextRole::TitleMedium);
        s.stepText = NuvoTextStyle::make(base, 12, 400, c.muted);
        s.pageBackground = c.background;
        s.bannerFill = QColor::fromRgba(kPaleGreen);
        s.bannerText = NuvoTextStyle::make(base, 13, 400, c.text);
        s.failureText = NuvoTextStyle::make(base, 14, 400, c.muted);
        s.cardTitle = NuvoTextStyle::make(base, 15, 700, c.text);
        s.cardLine = NuvoTextStyle::make(base, 13, 400, c.muted);
        s.cardName = NuvoTextStyle::make(base, 14, 500, c.text);
        s.cardAmount = NuvoTextStyle::make(base, 15, 700, c.accent);
        // Only the font is kept and the colour passed to make is dropped, so whoever draws the
        // button has to set the text colour itself.
        s.cardButton = NuvoTextStyle::make(base, 13, 500, c.accent).font;
        // These colours must be set before the text styles that follow, which copy them at once.
        // Moved below, the styles would pick up whatever the fields start with, and changing
        // benefitDark afterwards would not reach them.
        s.benefitGreen = QColor::fromRgba(kLeafGreen);
        s.benefitAmber = QColor::fromRgba(kOchre);
        s.benefitGrey = QColor::fromRgba(kAshGreen);
        s.benefitDark = QColor::fromRgba(kCharcoalGreen);
        s.benefitDivider = QColor::fromRgba(kMistGrey);
        s.benefitHeadline = NuvoTextStyle::make(base, 20, 600, s.benefitDark);
        s.benefitRowTitle = NuvoTextStyle::make(base, 14, 600, s.benefitDark);
        s.benefitBody = NuvoTextStyle::make(base, 13, 400, s.benefitDark);
        s.benefitSmall = NuvoTextStyle::make(base, 12, 400, s.benefitDark);
        s.benefitCaption = NuvoTextStyle::make(base, 12, 400, s.benefitGrey);
        s.benefitNotice = NuvoTextStyle::make(base, 13, 400, s.benefitGrey);
        s.benefitStatus = NuvoTextStyle::make(base, 13, 600, s.benefitGreen);
        s.benefitStatusLine = NuvoTextStyle::make(base, 13, 400, s.benefitGreen);
        // Price, reward and code share size and weight and differ only in colour: green, amber and
        // dark.
        s.benefitPrice = NuvoTextStyle::make(base, 18, 600, s.benefitGreen);
        s.benefitReward = NuvoTextStyle::make(base, 18, 600, s.benefitAmber);
        s.benefitCode = NuvoTextStyle::make(base, 18, 600, s.benefitDark);
        s.benefitRecordStatus = NuvoTextStyle::make(base, 14, 500, s.benefitDark);
        s.benefitRecordAmount = NuvoTextStyle::make(base, 14, 700, s.benefitGreen);
        s.benefitWithdrawalAmount = NuvoTextStyle::make(base, 16, 600, s.benefitDark);
        s.benefitCouponTitle = NuvoTextStyle::make(base, 15, 600, s.benefitDark);
        s.benefitText = NuvoTextStyle::make(base, 14, 400, s.benefitDark);
        s.benefitFieldLabel = NuvoTextStyle::make(base, 13, 500, s.benefitDark);
        // Fixed white rather than a theme token, so it has to stay readable on whatever accent the
        // theme gives.
        s.onAccent = QColor::fromRgba(kWhite);
        // The benefits screens' painted grounds and pictures only; no other view uses these hues.
        s.benefitNoteFill = QColor::fromRgb(0xEE, 0xF4, 0xEE);
        s.pointsHeroFill = QColor::fromRgb(0xE4, 0xF1, 0xE6);
        s.ticketSurface = QColor::fromRgba(kWhite);
        s.ticketStubTop = QColor::fromRgb(0x3F, 0xA7, 0x6C);
        s.ticketStubBottom = QColor::fromRgb(0x24, 0x7A, 0x4E);
        s.ticketStubText = QColor::fromRgba(kWhite);
        s.invitationStepFill = QColor::fromRgb(0x24, 0x8A, 0x52);
        s.invitationStepText = QColor::fromRgba(kWhite);
        s.coinFill = QColor::fromRgb(0xF0, 0xC7, 0x71);
        s.coinRing = QColor::fromRgb(0xFA, 0xDE, 0x9A);
        s.coinBar = QColor::fromRgb(0xD5, 0x9C, 0x42);
        s.giftGlow = QColor::fromRgb(0xE2, 0xEC, 0xE1);
        s.giftShadow = QColor::fromRgb(0xCE, 0xDF, 0xCB);
        s.giftSparkle = QColor::fromRgb(0xEB, 0xC6, 0x7A);
        s.giftSparkleLight = QColor::fromRgb(0xF2, 0xD7, 0x95);
        s.giftBox = QColor::fromRgb(0x24, 0x6E, 0x50);
        s.giftLid = QColor::fromRgb(0x33, 0x80, 0x61);
        s.giftRibbon = QColor::fromRgb(0xE8, 0xBC, 0x64);
        s.giftBowLeft = QColor::fromRgb(0xF2, 0xCB, 0x7C);
        s.giftBowRight = QColor::fromRgb(0xE4, 0xAE, 0x54);
        s.giftKnot = QColor::fromRgb(0xFF, 0xDE, 0x96);
        // The direct demand form's refusals only; no other view uses this red.
        s.demandError = NuvoTextStyle::make(base, 12, 400, QColor::fromRgb(0xD6, 0x45, 0x41));
        s.pickerTitle = NuvoTextStyle::make(base, 17, 700, c.text);
        s.pickerNote = NuvoTextStyle::make(base, 13, 400, QColor::fromRgba(kSlateGrey));
        s.pickerError = NuvoTextStyle::make(base, 13, 400, QColor::fromRgba(kBrickRed));
        // Reads benefitGrey from above, as formCounter and several calendar and range styles do; a
        // new grey there changes all of them.
        s.pickerEmpty = NuvoTextStyle::make(base, 14, 400, s.benefitGrey);
        s.pickerName = NuvoTextStyle::make(base, 15, 600, c.text);
        s.pickerDetail = NuvoTextStyle::make(base, 13, 400, c.text);
        s.disabledText = QColor::fromRgba(kSilverGrey);
        s.actionBar = c.surface;
        s.actionBarLine = c.outline;
        s.actionBorder = QColor::fromRgba(kStoneGrey);
        // decisionText further down takes its colour from this style, so this assignment has to
        // come first and a new colour here changes both.
        s.actionText = NuvoTextStyle::make(base, 12, 600, QColor::fromRgba(kPineGreen));
        // The same primitive as in pickerError, so a change to kBrickRed shows in the picker and
        // in the actions.
        s.actionWarning = QColor::fromRgba(kBrickRed);
        s.actionLine = NuvoTextStyle::make(base, 14, 400, c.text);
        s.actionNote = NuvoTextStyle::make(base, 13, 400, c.text);
        s.actionCode = NuvoTextStyle::make(base, 32, 700, c.text);
        // The cancellation reason's refusal only; no other view uses this red.
        s.formError = NuvoTextStyle::make(base, 12, 400, QColor::fromRgb(0xC2, 0x41, 0x3B));
        s.formCounter = NuvoTextStyle::make(base, 12, 400, s.benefitGrey);
        // The staff calendar's marks and days only; no other view uses these hues.
        s.calendarAvailable = QColor::fromRgb(0x1E, 0x5E, 0x44);
        s.calendarReservation = QColor::fromRgb(0xD9, 0x77, 0x06);
        s.calendarDay = QColor::fromRgb(0x1C, 0x1F, 0x1B);
        // The calendar's main texts use the dark tone of the benefit styles, not the theme's text
        // colour; of the styles here only calendarSlotTime reads c.text.
        s.calendarMonthTitle = NuvoTextStyle::make(base, 17, 600, s.benefitDark);
        s.calendarDayHeading = NuvoTextStyle::make(base, 16, 600, s.benefitDark);
        s.calendarEmpty = NuvoTextStyle::make(base, 14, 500, s.benefitDark);
        s.calendarText = NuvoTextStyle::make(base, 13, 400, s.benefitDark);
        s.calendarWarning = NuvoTextStyle::make(base, 15, 700, QColor::fromRgba(kAmber));
        s.calendarNote = NuvoTextStyle::make(base, 13, 400, s.benefitGrey);
        s.calendarFootnote = NuvoTextStyle::make(base, 12, 400, s.benefitGrey);
        // The calendar's legend and slot descriptions only; no other view uses this grey.
        const QColor calendarGrey = QColor::fromRgb(0x5F, 0x66, 0x61);
        // This grey lives only in a local variable shared by the legend and the slot text. A view
        // that needs it has to read it from one of these two styles.
        s.calendarLegend = NuvoTextStyle::make(base, 12, 400, calendarGrey);
        s.calendarSlotTime = NuvoTextStyle::make(base, 14, 600, c.text);
        s.calendarSlotText = NuvoTextStyle::make(base, 13, 400, calendarGrey);
        // Read from the tokens again instead of from s.accent, so assigning another colour to
        // s.accent leaves the range sheet as it is.
        s.rangeAccent = c.accent;
        s.rangeText = c.text;
        // The range sheet's unpicked outlines only; no other view uses this grey.
        s.rangeBorder = QColor::fromRgb(0xDD, 0xDF, 0xDA);
        // The fourth number is the alpha out of 255, so 90 is black at about 35 percent and what
        // lies behind stays visible.
        s.rangeBarrier = QColor(0, 0, 0, 90);
        s.rangeTitle = NuvoTextStyle::make(base, 18, 600, c.text);
        s.rangeNote = NuvoTextStyle::make(base, 13, 400, s.benefitGrey);
        s.rangeDash = NuvoTextStyle::make(base, 16, 400, s.benefitGrey);
        s.rangeFootnote = NuvoTextStyle::make(base, 12, 400, s.benefitGrey);
        s.rangeSummary = NuvoTextStyle::make(base, 14, 700, c.accent);
        s.rangeMonth = NuvoTextStyle::make(base, 16, 600, c.text);
        s.decisionText = NuvoTextStyle::make(base, 12, 400, s.actionText.color);
        s.entryButtonText = NuvoTextStyle::make(base, 13, 600, c.accent);
        s.friendRowBorder = c.outline;
        // The hint token, not the muted one that friendNumber uses below; the two can differ, so
        // they are not interchangeable.
        s.friendMutedText = c.hint;
        s.friendMarkRing = c.hint;
        s.friendName = NuvoTextStyle::make(base, 14, 500, c.text);
        s.friendNumber = NuvoTextStyle::make(base, 12, 400, c.muted);
        // Again just the font, so the accent colour given here does not reach the views.
        s.friendInitial = NuvoTextStyle::make(base, 16, 600, c.accent).font;
        return s;
    }();
    return style;
}

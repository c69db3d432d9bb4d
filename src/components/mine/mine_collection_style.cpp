/*
 * Gathers the colours and text styles of the collection widgets into one shared, read-only object.
 * They derive from the light theme's body font and the primitive colours, plus a few pill tints
 * kept here.
 */
#include "components/mine/mine_collection_style.h"

#include "constants/theme/nuvo_color_tokens.h"
#include "constants/theme/nuvo_theme.h"

namespace {

// The role pills' own tints: amber on cream for owners, blue on ice for admins.
constexpr QRgb kOwnerPillFill = 0xFFFFF3D6;
// QRgb is laid out as 0xAARRGGBB; the leading FF makes the tint opaque, and fromRgba() keeps that
// alpha.
constexpr QRgb kAdminPillText = 0xFF4C7FEA;
constexpr QRgb kAdminPillFill = 0xFFE8F0FF;

} // namespace

const MineCollectionStyle &MineCollectionStyle::standard()
{
    // Built once, on the first call, and the same reference is returned from then on, so callers
    // may hold it but a later theme change does not reach it.
    static const MineCollectionStyle style = [] {
        const NuvoTheme theme = NuvoTheme::light();
        const QFont base = theme.text(NuvoTextRole::BodyMedium).font;
        MineCollectionStyle s;
        s.accent = QColor::fromRgba(NuvoPrimitiveColors::kDeepGreen);
        s.lightGreen = QColor::fromRgba(NuvoPrimitiveColors::kPaleGreen);
        // The order matters from here: the text styles below take secondaryText, accent and
        // rowBackground by reading them from s, so those colours must be set first.
        s.secondaryText = QColor::fromRgba(NuvoPrimitiveColors::kGreyGreen);
        s.divider = QColor::fromRgba(NuvoPrimitiveColors::kWarmLightGrey);
        s.flatBackground = QColor::fromRgba(NuvoPrimitiveColors::kWarmOffWhite);
        s.rowBackground = QColor::fromRgba(NuvoPrimitiveColors::kWhite);
        const QColor text = QColor::fromRgba(NuvoPrimitiveColors::kNearBlack);
        s.emptyTitle = NuvoTextStyle::make(base, 16, 700, text);
        s.emptyMessage = NuvoTextStyle::make(base, 13, 400, s.secondaryText);
        s.statusText = NuvoTextStyle::make(base, 13, 400, s.secondaryText);
        s.groupName = NuvoTextStyle::make(base, 15, 600, text);
        s.groupMeta = NuvoTextStyle::make(base, 12, 400, s.secondaryText);
        s.pillText = NuvoTextStyle::make(base, 11, 700, s.accent);
        s.unknownRoleText = s.secondaryText;
        s.unknownRoleFill = s.rowBackground;
        s.ownerRoleText = QColor::fromRgba(NuvoPrimitiveColors::kAmber);
        s.ownerRoleFill = QColor::fromRgba(kOwnerPillFill);
        s.adminRoleText = QColor::fromRgba(kAdminPillText);
        s.adminRoleFill = QColor::fromRgba(kAdminPillFill);
        s.memberRoleText = s.accent;
        s.memberRoleFill = s.lightGreen;
        s.joinText = NuvoTextStyle::make(base, 13, 700, s.rowBackground);
        return s;
    }();
    return style;
}

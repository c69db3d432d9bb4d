#pragma once

#include <QIcon>

class QPainter;
class QRectF;

// The line icons of the membership entries, drawn as rounded strokes at any size and colour.
enum class MembershipEntryIcon {
    PremiumRibbon, // a medal on two ribbon tails: the membership
    FaceRetouching, // a face with a sparkle: avatar frames
    Palette, // a painter's palette with paint spots: profile themes
};

void paintMembershipEntryIcon(QPainter &painter, MembershipEntryIcon icon, const QRectF &rect, const QColor &color);
[[nodiscard]] QIcon membershipEntryIcon(MembershipEntryIcon icon, const QColor &color, int size);

#pragma once

#include <QColor>
#include <QIcon>
#include <QRectF>

class QPainter;

// The line icons of the mine tab and its membership card beyond the UI kit's set, drawn as rounded strokes at any size and colour.
enum class MineGlyph {
    QrCode, // three finder squares and a few modules
    Copy, // two overlapping rounded sheets
    PersonAdd, // a person with a plus beside
    Bolt, // a lightning bolt: posts
    Groups, // three persons: chat groups
    Explore, // a compass: communities
    Bookmark, // a ribbon: favourites
    Home, // a house: the creator homepage
    Article, // a sheet with lines: content management
    Tune, // three sliders: creator settings
    Lock, // a padlock: sign in again
    CloudOff, // a cloud struck through: nothing could be loaded
    Verified, // a filled circle with a check: the creator mark
    PremiumRibbon, // a medal on two ribbon tails: the membership
    FaceRetouching, // a face with a sparkle: avatar frames
    Palette, // a painter's palette with paint spots: profile themes
};

class MineGlyphs final {
public:
    MineGlyphs() = delete;

    static void paint(QPainter &painter, MineGlyph glyph, const QRectF &rect, const QColor &color);
    [[nodiscard]] static QIcon icon(MineGlyph glyph, const QColor &color, int size);
};

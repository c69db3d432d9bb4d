/*
 * Maps the path of a shipped picture to the path of its smaller WebP copy. A path is first tried
 * as a design export, where many names share one copy, and then as a picture whose copy has the
 * same name. What matches neither comes back unchanged, so callers can pass any path through.
 */
#include "constants/images/optimized_image_assets.h"

#include <QHash>
#include <optional>
#include <QSet>

namespace {

constexpr QLatin1StringView kOptimizedFigmaPrefix("assets/images/optimized/figma/");
constexpr QLatin1StringView kPng(".png");
constexpr QLatin1StringView kWebp(".webp");

// Design exports share a few optimized files: the name of the export to the name of the copy drawn for it.
const QHash<QString, QString> &figmaTargets()
{
    static const QHash<QString, QString> table = [] {
        QHash<QString, QString> t;
        for (const char *name : { "activity_card_1", "activity_hero", "content_image_1", "content_image_2a",
                 "content_video_1", "discover_post_1a", "discover_post_1b", "discover_post_2", "home_banner",
                 "home_post" })
            t.insert(QString::fromLatin1(name), QStringLiteral("home_banner"));
        for (const char *name : { "home_creator_1", "home_creator_2", "home_creator_3", "home_post_avatar", "mine_avatar" })
            t.insert(QString::fromLatin1(name), QStringLiteral("mine_avatar"));
        // These names map to themselves: each has its own copy, and the entry is still needed for
        // resolve() to find it.
        for (const char *name : { "apple", "douyin", "wechat" })
            t.insert(QString::fromLatin1(name), QString::fromLatin1(name));
        return t;
    }();
    return table;
}

// Pictures under assets/images/ (without ".png") that have a WebP copy of the same name.
const QSet<QString> &optimizedPictures()
{
    static const QSet<QString> set = [] {
        QSet<QString> s;
        for (int i = 1; i <= 4; ++i)
            s.insert(QStringLiteral("guide/guide_illustration_%1").arg(i));
        // Padded to two digits with zeros, so 1 gives "member_frame_01", the form the frame ids
        // use.
        for (int i = 1; i <= 6; ++i)
            s.insert(QStringLiteral("membership_frames/v2/member_frame_%1").arg(i, 2, 10, QLatin1Char('0')));
        s.insert(QStringLiteral("membership_frames/v2/selection_backdrops"));
        for (int i = 1; i <= 3; ++i)
            s.insert(QStringLiteral("membership_themes/v2/member_theme_%1").arg(i, 2, 10, QLatin1Char('0')));
        for (const char *name : { "selection_moss", "selection_night", "selection_profile_overlay", "selection_sun" })
            s.insert(QStringLiteral("membership_themes/v2/") + QString::fromLatin1(name));
        return s;
    }();
    return set;
}

// The name between prefix and suffix, or none when the path does not have both.
std::optional<QString> between(const QString &path, const QString &prefix, const QString &suffix)
{
    // The size check stops a prefix and suffix that overlap in a short path from both matching,
    // which would make the length below negative.
    if (!path.startsWith(prefix) || !path.endsWith(suffix) || path.size() < prefix.size() + suffix.size())
        return std::nullopt;
    return path.mid(prefix.size(), path.size() - prefix.size() - suffix.size());
}

} // namespace

QString OptimizedImageAssets::resolve(const QString &path)
{
    std::optional<QString> name = between(path, QStringLiteral("assets/images/figma/"), kPng);
    // A path that already points at an optimized copy is looked up too, so
    // "optimized/figma/activity_hero.webp" also ends at "home_banner.webp".
    if (!name)
        name = between(path, kOptimizedFigmaPrefix, kWebp);
    if (name) {
        const auto target = figmaTargets().constFind(*name);
        // An export name outside the table falls through; the second table has no "figma/"
        // entries, so such a path ends up unchanged.
        if (target != figmaTargets().constEnd())
            return kOptimizedFigmaPrefix + *target + kWebp;
    }
    const std::optional<QString> picture = between(path, QStringLiteral("assets/images/"), kPng);
    if (picture && optimizedPictures().contains(*picture))
        return QStringLiteral("assets/images/optimized/") + *picture + kWebp;
    return path;
}

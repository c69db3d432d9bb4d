#pragma once

#include <QImage>
#include <QMetaType>
#include <QRect>
#include <QString>

class QFont;
class QPainter;

// What one featured-creator card shows.
struct HallCreatorCardContent final {
    QString name;
    QString tag;
    QString intro;
    QString avatarUrl;
    bool isFollowing = false;
    bool showFollowButton = true;
    // The follow write of this creator is running: the button takes no clicks and shows a ring.
    bool followBusy = false;

    friend bool operator==(const HallCreatorCardContent &, const HallCreatorCardContent &) = default;
};
Q_DECLARE_METATYPE(HallCreatorCardContent)

// The featured-creator card of the home tab and the hall of fame, painted by list delegates: a white card
// 144 px wide, the round avatar with the amber verified mark, the name, the tag pill, two lines of intro and
// the follow button ("关注" / "已关注") when it is shown.
class HallCreatorCard final {
public:
    HallCreatorCard() = delete;

    static constexpr int kWidth = 144;

    // The card's height: ceil(L(14 semi-bold) + 126 + L(11 semi-bold) + 2 × L(small body) + button height),
    // L being the height of one line "国Ag" in the medium body style merged with that style.
    [[nodiscard]] static int preferredHeight();
    [[nodiscard]] static int buttonHeight();
    [[nodiscard]] static QRect avatarRect(const QRect &card);
    // Empty when the card shows no follow button.
    [[nodiscard]] static QRect followButtonRect(const QRect &card, const HallCreatorCardContent &content);
    // avatar: null while it loads or when it failed (the placeholder shows).
    static void paint(QPainter &painter, const QRect &card, const HallCreatorCardContent &content,
        const QImage &avatar, bool hovered = false);
};

#pragma once

#include "components/companion/companion_card_pictures.h"

#include <QPushButton>
#include <QString>

// One friend of the on-site contact picker, a checkable button drawn by itself: the round avatar (the picture
// through the app's image loader, the name's initial on a light ground while there is none), the shown name,
// "CoBo号 " and the public number, and the radio mark; tinted while chosen, greyed while disabled. Its text (the
// name and the number) is what screen readers say.
class CompanionFriendRow final : public QPushButton {
    Q_OBJECT

public:
    struct Content {
        QString name;
        QString platformId;
        QString avatarUrl;
    };

    CompanionFriendRow(Content content, CompanionCardPictureAt pictureAt, QWidget *parent = nullptr);

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;
    // Where the avatar is drawn, in the row's coordinates.
    [[nodiscard]] QRect avatarRect() const;
    // Whether the avatar shows the friend's picture (else the initial).
    [[nodiscard]] bool showsPicture() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    [[nodiscard]] QImage picture() const;

    Content m_content;
    CompanionCardPictureAt m_pictureAt;
};

#pragma once

#include "components/mine/mine_profile_header.h"

#include <QWidget>

#include <memory>

class MembershipDecorationState;
class MineIdentityBlock;
class QAbstractButton;
class QLabel;
class QToolButton;

// What the creator header adds to the identity.
struct MineCreatorHeaderContent final {
    MineHeaderContent identity;
    QString levelLabel; // "Lv.3"
    std::optional<QString> creatorIntro;
    QString posts; // compact counts
    QString followers;
    QString likes;
};

// The mine tab's identity of an active creator: the framed avatar with its verification mark (a tap opens the
// creator homepage), the nickname with "认证UP主", the level pill, the CoBo_ID line and QR button, the member
// badge, the bio and the three statistics.
class MineCreatorHeader final : public QWidget {
    Q_OBJECT

public:
    MineCreatorHeader(MineCreatorHeaderContent content, std::shared_ptr<MembershipDecorationState> decoration,
        QWidget *parent = nullptr);

    [[nodiscard]] QAbstractButton *avatarButton() const { return m_avatarButton; }
    // Null without a CoBo ID.
    [[nodiscard]] QToolButton *qrButton() const;
    [[nodiscard]] QLabel *bio() const;

    // The bio, else the creator intro, else "分享你的创作与生活".
    [[nodiscard]] static QString bioText(const std::optional<QString> &bio, const std::optional<QString> &intro);

Q_SIGNALS:
    void homepageRequested();
    void copyRequested();
    void qrRequested();

private:
    QAbstractButton *m_avatarButton = nullptr;
    MineIdentityBlock *m_identity = nullptr;
};

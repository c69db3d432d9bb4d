#pragma once

#include <QString>
#include <QWidget>

#include <memory>
#include <optional>

class MembershipDecorationState;
class MineIdentityBlock;
class NuvoElidedLabel;
class QLabel;
class QToolButton;

// What a mine header shows of the own profile.
struct MineHeaderContent final {
    qint64 userId = 0;
    QString nickname;
    QString coboId;
    std::optional<QString> avatarUrl;
    std::optional<QString> bio;
};

// The mine tab's identity of a user who is no active creator: the avatar in its member frame, the nickname, the
// CoBo_ID line with its copy tap and the QR button (both only with an ID), the member badge and the bio.
class MineProfileHeader final : public QWidget {
    Q_OBJECT

public:
    MineProfileHeader(
        MineHeaderContent content, std::shared_ptr<MembershipDecorationState> decoration, QWidget *parent = nullptr);

    [[nodiscard]] NuvoElidedLabel *nickname() const { return m_nickname; }
    [[nodiscard]] QLabel *bio() const;
    // Null without a CoBo ID.
    [[nodiscard]] QToolButton *qrButton() const;

    // "去编辑个人资料，介绍一下你自己吧" for an absent or blank bio.
    [[nodiscard]] static QString bioText(const std::optional<QString> &bio);

Q_SIGNALS:
    void copyRequested();
    void qrRequested();

private:
    NuvoElidedLabel *m_nickname = nullptr;
    MineIdentityBlock *m_identity = nullptr;
};

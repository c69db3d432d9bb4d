#pragma once

#include "api/profile/public_user_profile.h"

#include <QWidget>

#include <memory>

class MembershipDecorationState;
class QLabel;
class QPushButton;

// What the header of a public profile shows: the profile and the name as the viewer sees it (remark first).
struct PublicUserProfileHeaderContent final {
    PublicUserProfile profile;
    QString displayName;
};

// The head of another user's public profile, on the user's member theme: the round picture in the member frame
// (a click previews it full screen), the name with the member badge, the introduction (two lines), up to four
// tags, and unless it is the viewer's own profile "发消息" (enabled only when a direct chat may start with a known
// chat user) beside the disabled "已是好友" or "共同群聊" mark. The appearance preview draws it with a sample.
class PublicUserProfileHeader final : public QWidget {
    Q_OBJECT

public:
    // The decoration is the profile user's.
    PublicUserProfileHeader(std::shared_ptr<MembershipDecorationState> decoration,
        PublicUserProfileHeaderContent content, QWidget *parent = nullptr);
    ~PublicUserProfileHeader() override;

    [[nodiscard]] QPushButton *messageButton() const { return m_message; }
    [[nodiscard]] QPushButton *relationshipMark() const { return m_mark; }
    [[nodiscard]] QStringList shownTags() const;
    [[nodiscard]] QString shownBio() const;

Q_SIGNALS:
    // "发消息" with the chat user of the profile.
    void messageRequested(const QString &imUserId);

private:
    std::shared_ptr<MembershipDecorationState> m_decoration;
    PublicUserProfileHeaderContent m_content;
    QLabel *m_bio = nullptr;
    QList<QLabel *> m_tags;
    QPushButton *m_message = nullptr;
    QPushButton *m_mark = nullptr;
};

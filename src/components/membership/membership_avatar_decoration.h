#pragma once

#include "components/membership/membership_framed_avatar.h"

#include <memory>

class MembershipDecorationState;

// Any avatar with the member frame its user wears publicly (keyed "membership-effective-frame"); no frame
// inside an appearance preview. Follows the holder of the user's decoration for as long as it lives.
class MembershipAvatarDecoration final : public MembershipFramedAvatar {
    Q_OBJECT

public:
    MembershipAvatarDecoration(std::shared_ptr<MembershipDecorationState> decoration, int size, QWidget *child,
        QWidget *overlay = nullptr, bool reserveFrameSpace = false, QWidget *parent = nullptr);
    ~MembershipAvatarDecoration() override;

    [[nodiscard]] qint64 userId() const;

private:
    void refresh();

    std::shared_ptr<MembershipDecorationState> m_decoration;
};

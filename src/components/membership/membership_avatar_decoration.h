#pragma once

#include "components/membership/membership_framed_avatar.h"

class ProviderContainer;

// Any avatar with the member frame its user wears publicly (keyed "membership-effective-frame"); no frame
// inside an appearance preview. Follows the user's decoration for as long as it lives.
class MembershipAvatarDecoration final : public MembershipFramedAvatar {
    Q_OBJECT

public:
    // The container must outlive the view.
    MembershipAvatarDecoration(ProviderContainer &container, qint64 userId, int size, QWidget *child,
        QWidget *overlay = nullptr, bool reserveFrameSpace = false, QWidget *parent = nullptr);

    [[nodiscard]] qint64 userId() const { return m_userId; }

private:
    void refresh();

    ProviderContainer &m_container;
    qint64 m_userId;
};

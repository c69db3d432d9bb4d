#pragma once

#include "components/membership/profile_theme_surface.h"

#include <memory>

class MembershipDecorationState;

// The ground of a user's profile header: the profile theme the user wears publicly, or the previewed theme
// inside an appearance preview. Follows the holder of the user's decoration for as long as it lives.
class MembershipProfileSurface final : public ProfileThemeSurface {
    Q_OBJECT

public:
    MembershipProfileSurface(
        std::shared_ptr<MembershipDecorationState> decoration, QWidget *child, QWidget *parent = nullptr);
    ~MembershipProfileSurface() override;

    [[nodiscard]] qint64 userId() const;

private:
    void refresh();

    std::shared_ptr<MembershipDecorationState> m_decoration;
};

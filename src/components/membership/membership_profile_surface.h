#pragma once

#include "components/membership/profile_theme_surface.h"

class ProviderContainer;

// The ground of a user's profile header: the profile theme the user wears publicly, or the previewed theme
// inside an appearance preview. Follows the user's decoration for as long as it lives.
class MembershipProfileSurface final : public ProfileThemeSurface {
    Q_OBJECT

public:
    // The container must outlive the view.
    MembershipProfileSurface(ProviderContainer &container, qint64 userId, QWidget *child, QWidget *parent = nullptr);

    [[nodiscard]] qint64 userId() const { return m_userId; }

private:
    void refresh();

    ProviderContainer &m_container;
    qint64 m_userId;
};

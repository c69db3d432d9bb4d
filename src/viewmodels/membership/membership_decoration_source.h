#pragma once

#include <QtGlobal>

#include <memory>

class MembershipDecorationState;
class ProviderContainer;

// What a view that shows changing users needs of the session: the decoration holder of each user it shows.
class MembershipDecorationSource final {
public:
    // The container must outlive the source and the holders it makes.
    explicit MembershipDecorationSource(ProviderContainer &container);

    // A new holder that follows the user's decoration.
    [[nodiscard]] std::shared_ptr<MembershipDecorationState> forUser(qint64 userId) const;

private:
    ProviderContainer *m_container;
};

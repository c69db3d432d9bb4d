#pragma once

#include "api/mine/creator_homepage.h"
#include "stores/auth/session_isolated_async_notifier.h"

#include <QList>
#include <QString>

#include <memory>

class CreatorProfileRepository;

// The signed-in creator's homepage (introduction and featured works), kept for the process and loaded once per
// session identity; the sign-out and a saved homepage settings invalidate it.
class CreatorHomepageViewModel final : public SessionIsolatedAsyncNotifier<CreatorHomepage> {
    Q_OBJECT

public:
    explicit CreatorHomepageViewModel(std::shared_ptr<CreatorProfileRepository> repository);

    // The versioned save: loading with the shown record kept meanwhile, then the server's record; a failure sets
    // the error over the shown record and is rethrown. A result of another session identity changes nothing.
    [[nodiscard]] QCoro::Task<void> save(qint64 version, QList<qint64> featuredPostIds, QString intro);

protected:
    [[nodiscard]] QCoro::Task<CreatorHomepage> fetchForSession() override;

private:
    std::shared_ptr<CreatorProfileRepository> m_repository;
};

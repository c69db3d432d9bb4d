#pragma once

#include "api/mine/mine_privacy_settings.h"
#include "stores/auth/auto_dispose_session_isolated_async_notifier.h"

#include <memory>

class MinePrivacyRepository;

// Who may see the signed-in user's posts, for the session it was loaded in. A save shows loading with the
// previous value, then the server's answer (not the value asked for); a failure keeps the previous value beside
// the error and reaches the caller. A result that arrives for another session is dropped.
class PostVisibilityViewModel final : public AutoDisposeSessionIsolatedAsyncNotifier<PostVisibility> {
    Q_OBJECT

public:
    explicit PostVisibilityViewModel(std::shared_ptr<MinePrivacyRepository> repository);

    [[nodiscard]] QCoro::Task<void> save(PostVisibility visibility);

protected:
    [[nodiscard]] QCoro::Task<PostVisibility> fetchForSession() override;

private:
    std::shared_ptr<MinePrivacyRepository> m_repository;
};

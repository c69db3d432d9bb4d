#pragma once

#include "api/im/contact_discovery_settings.h"
#include "stores/auth/auto_dispose_session_isolated_async_notifier.h"

#include <memory>

class ContactDiscoveryRepository;

// The signed-in user's contact-discovery choice for the session it was loaded in. Settings that ask for another
// notice version than the one this client knows never become data. A save is ignored while the state loads (a
// first load or another save), shows loading with the previous value, then the server's answer; a failure keeps
// the previous value beside the error and reaches the caller.
class ContactDiscoveryViewModel final : public AutoDisposeSessionIsolatedAsyncNotifier<ContactDiscoverySettings> {
    Q_OBJECT

public:
    static constexpr const char16_t *kUnavailable = u"通讯录隐私设置暂不可用";

    explicit ContactDiscoveryViewModel(std::shared_ptr<ContactDiscoveryRepository> repository);

    [[nodiscard]] QCoro::Task<void> save(bool discoverable);

protected:
    [[nodiscard]] QCoro::Task<ContactDiscoverySettings> fetchForSession() override;

private:
    std::shared_ptr<ContactDiscoveryRepository> m_repository;
};

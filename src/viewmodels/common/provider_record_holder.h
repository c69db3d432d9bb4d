#pragma once

#include "platform/session/session_providers.h"
#include "providers/async_provider.h"
#include "providers/async_value.h"
#include "providers/provider_container.h"
#include "viewmodels/common/screen_state_holder.h"

// The holder of a screen that shows one record of a provider family by its key: loading, the record, or the
// failure of its read; read afresh for every session identity (the family's own rule) and on refresh(). The
// screen only reads the record, so no action's failure shows. The container must outlive the holder.
template<class T, class Key> class ProviderRecordHolder : public ScreenStateHolder<AsyncValue<T>> {
public:
    // Reads the record again (the page's retry and its refresh).
    void refresh() { m_container.invalidate(m_family(m_key)); }

protected:
    ProviderRecordHolder(ProviderContainer &container, const AsyncProviderFamily<T, Key> &family, Key key)
        : ScreenStateHolder<AsyncValue<T>>(AsyncValue<T>::loading(),
              [providers = &container] { return providers->read(sessionIdentityProvider); })
        , m_container(container)
        , m_family(family)
        , m_key(std::move(key))
    {
        m_container.listen(
            this, m_family(m_key), [this](const AsyncValue<T> &value) { this->setState(value); }, true);
    }

    [[nodiscard]] const Key &key() const { return m_key; }
    void showActionError(const QString &) override {}

private:
    ProviderContainer &m_container;
    const AsyncProviderFamily<T, Key> &m_family;
    const Key m_key;
};

#pragma once

#include <memory>

// A replacement factory handed to ProviderContainer at construction (start-up values, test doubles).
// Made by a descriptor's overrideWith / overrideWithValue; the target is the descriptor (or family).
class ProviderOverride final {
public:
    ProviderOverride(const void *target, std::shared_ptr<const void> factory)
        : m_target(target)
        , m_factory(std::move(factory))
    {
    }

    [[nodiscard]] const void *target() const { return m_target; }
    [[nodiscard]] const std::shared_ptr<const void> &factory() const { return m_factory; }

private:
    const void *m_target;
    std::shared_ptr<const void> m_factory;
};

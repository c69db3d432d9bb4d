#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>

class PreferencesStore;

// Where the completed version of the intro guide is kept between starts. It is read once, at start-up,
// and written once per installation when the user finishes (or skips) the guide.
class IntroGuidePersistence {
public:
    virtual ~IntroGuidePersistence() = default;

    [[nodiscard]] virtual int readCompletedVersion() const = 0;
    [[nodiscard]] virtual QCoro::Task<void> writeCompletedVersion(int version) = 0;

protected:
    IntroGuidePersistence() = default;
    IntroGuidePersistence(const IntroGuidePersistence &) = delete;
    IntroGuidePersistence &operator=(const IntroGuidePersistence &) = delete;
};

// The preferences-backed form, built by the start-up loader over the opened preferences.
class SharedPreferencesIntroGuidePersistence final : public IntroGuidePersistence {
public:
    explicit SharedPreferencesIntroGuidePersistence(std::shared_ptr<PreferencesStore> preferences);

    [[nodiscard]] static QString versionKey();

    // 0 when nothing (or a value of another type) is stored; never fails.
    [[nodiscard]] int readCompletedVersion() const override;
    // Throws std::runtime_error when the preferences refuse the change.
    [[nodiscard]] QCoro::Task<void> writeCompletedVersion(int version) override;

private:
    std::shared_ptr<PreferencesStore> m_preferences;
};

// Used when start-up installs nothing (tests, previews): remembers nothing, so the guide would be shown
// again on the next start.
class MemoryIntroGuidePersistence final : public IntroGuidePersistence {
public:
    MemoryIntroGuidePersistence() = default;

    [[nodiscard]] int readCompletedVersion() const override { return 0; }
    [[nodiscard]] QCoro::Task<void> writeCompletedVersion(int version) override;
};

#pragma once

#include "viewmodels/common/screen_state_holder.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

// One library the client is linked with, as the licence page lists it.
struct OpenSourceLibrary final {
    QString name;
    QString licence;
    QString homepage;
    // The licence text as the system's package of the library ships it.
    QString copyrightFile;

    friend bool operator==(const OpenSourceLibrary &, const OpenSourceLibrary &) = default;
};

struct AboutState final {
    // The installed version ("1.0.0 (12)"), or none when it cannot be read.
    std::optional<QString> version;

    // "版本信息暂不可用" without a version.
    [[nodiscard]] QString versionText() const;

    friend bool operator==(const AboutState &, const AboutState &) = default;
};

// "关于我们": the installed version as the build settings name it, read anew each time the page opens, and the
// libraries whose licences the page lists.
class AboutViewModel final : public ScreenStateHolder<AboutState> {
    Q_OBJECT

public:
    // showEnvironmentBadge turns the environment badge on (five quick taps on the version).
    explicit AboutViewModel(std::function<void()> showEnvironmentBadge = {}, QObject *parent = nullptr);

    void showEnvironmentBadge() const;

    // The trimmed version, then " (" build ")" when the trimmed build number is not empty; none without a
    // version.
    [[nodiscard]] static std::optional<QString> versionText(const QString &version, const QString &buildNumber);
    [[nodiscard]] static QList<OpenSourceLibrary> libraries();

protected:
    // Runs no action.
    void showActionError(const QString &message) override;

private:
    std::function<void()> m_showEnvironmentBadge;
};

#pragma once

#include "api/membership/appearance_records.h"
#include "components/common/nuvo_overlay.h"
#include "viewmodels/membership/membership_decoration_source.h"

#include <QString>

#include <optional>

class NuvoScreenFrame;

// "主页预览": the real profile and creator headers over sample people, drawn in an appearance preview scope so that
// they wear the theme chosen in the draft, with no frame and no badge. Nothing is saved; it only goes back. Shown
// over the whole window above the theme page, which stays where it was.
class ThemePreviewPage final : public NuvoOverlay {
    Q_OBJECT

public:
    // decorations makes the sample headers' decoration holders.
    ThemePreviewPage(QWidget *anchor, QString themeId, std::optional<AppearanceResource> themeResource,
        MembershipDecorationSource decorations);

    [[nodiscard]] const QString &themeId() const { return m_themeId; }
    [[nodiscard]] bool showsClosedNotice() const;
    [[nodiscard]] NuvoScreenFrame *frame() const { return m_frame; }

    // The home banner's bytes, read once per process (none when the bundle lacks it).
    [[nodiscard]] static const std::optional<QByteArray> &sampleCover();

protected:
    [[nodiscard]] QRect contentRect() const override;
    void layoutContent() override;

private:
    QString m_themeId;
    std::optional<AppearanceResource> m_resource;
    NuvoScreenFrame *m_frame = nullptr;
    bool m_closedNotice = false;
};

#pragma once

#include <QString>
#include <QWidget>

class CompanionServiceLandscape;
class NuvoNetworkImage;

// The picture of a companion service: the cover at an "https" address through the shared image view, with the
// painted landscape while it loads and when it fails; any other address shows the landscape alone. The default
// service ("shanghai_disney") gets the towers, every other service the path.
class CompanionCover final : public QWidget {
    Q_OBJECT

public:
    // width 0: as wide as the parent allows.
    CompanionCover(const QString &serviceType, const QString &coverUrl, int height, int width = 0, bool compact = false,
        QWidget *parent = nullptr);

    void setService(const QString &serviceType, const QString &coverUrl);

    // Whether the address may be loaded: "https" with a host.
    [[nodiscard]] static bool isLoadableCover(const QString &coverUrl);
    [[nodiscard]] NuvoNetworkImage *image() const { return m_image; }
    [[nodiscard]] CompanionServiceLandscape *landscape() const { return m_landscape; }
    [[nodiscard]] int radius() const { return m_radius; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    int m_radius = 0;
    CompanionServiceLandscape *m_landscape = nullptr;
    NuvoNetworkImage *m_image = nullptr;
};

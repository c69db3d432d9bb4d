#pragma once

#include <QWidget>

class AppRouter;
class ProviderContainer;

// "/messages/scan": this device has no camera scanner, so the page only says that scanning is not supported.
// It follows the app's foreground state as a scanner page would, and never starts a camera.
class GroupQrScanPage final : public QWidget {
    Q_OBJECT

public:
    static inline const QString kUnsupported = QStringLiteral("当前设备不支持扫一扫");

    explicit GroupQrScanPage(QWidget *parent = nullptr);

    static void registerPages(AppRouter &router, ProviderContainer &container);

    [[nodiscard]] bool inForeground() const { return m_foreground; }
    [[nodiscard]] bool cameraStarted() const { return m_cameraStarted; }

private:
    void applicationStateChanged(Qt::ApplicationState state);

    bool m_foreground = true;
    bool m_cameraStarted = false;
};

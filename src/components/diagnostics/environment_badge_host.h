#pragma once

#include "components/diagnostics/environment_badge_geometry.h"
#include "components/diagnostics/environment_diagnostic_dialog.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class EnvironmentBadge;
class EnvironmentBadgeState;
class PreferencesStore;

// Shows its page and, while the badge is enabled and no diagnostics dialog is open, the environment badge
// floating above it: docked to the right or left edge at a remembered height, draggable, snapping to the
// nearer edge when released (the position is saved). A tap opens the diagnostics dialog for the current route.
class EnvironmentBadgeHost final : public QWidget {
    Q_OBJECT

public:
    struct Environment {
        std::shared_ptr<EnvironmentBadgeState> state;
        // Where the position is remembered; none keeps it for this run only.
        std::shared_ptr<PreferencesStore> preferences;
        // The current route's name; none when the route has none.
        std::function<std::optional<QString>()> currentRouteName;
        std::function<void(const QString &diagnostics)> openFeedback;
        // Test seams of the dialog (collection and clipboard); empty uses the real ones.
        EnvironmentDiagnosticDialog::Actions dialog;
    };

    static inline const QString kUnknownPage = QStringLiteral("未知");

    // navigator: the router's root navigator; the dialog opens only while one exists.
    EnvironmentBadgeHost(QWidget *child, const QObject *navigator, Environment environment, QWidget *parent = nullptr);
    ~EnvironmentBadgeHost() override;

    void setNavigator(const QObject *navigator);
    [[nodiscard]] QWidget *child() const { return m_child; }
    [[nodiscard]] EnvironmentBadge *badge() const { return m_badge; }
    [[nodiscard]] bool isBadgeShown() const;
    [[nodiscard]] bool isDialogOpen() const { return m_dialogOpen; }
    [[nodiscard]] bool dockRight() const { return m_dockRight; }
    [[nodiscard]] qreal fraction() const { return m_fraction; }
    // 1 on a default desktop; a larger scale grows the badge.
    void setTextScale(qreal scale);
    [[nodiscard]] EnvironmentBadgeGeometry geometryNow() const;
    [[nodiscard]] QPointF drawnPosition() const;

    // The badge's gestures, public for tests.
    void dragBy(QPointF delta);
    void endDrag();
    void cancelDrag();
    void openDialog();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void restorePosition();
    void placeBadge();
    QCoro::Task<void> runDialog(QString page);

    QPointer<QWidget> m_child;
    QPointer<const QObject> m_navigator;
    Environment m_environment;
    EnvironmentBadge *m_badge = nullptr;
    qreal m_textScale = 1;
    bool m_dockRight = true;
    qreal m_fraction = 0.35;
    std::optional<QPointF> m_dragOffset;
    bool m_dragged = false;
    bool m_dialogOpen = false;
};

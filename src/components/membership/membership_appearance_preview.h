#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class QWidget;

// Marks a subtree as an appearance preview: the decoration views inside it show the previewed theme instead of
// the published one, and no frame or badge. The scope is a child object of the subtree's top widget; views find
// the nearest one up their parent chain.
class MembershipAppearancePreview final : public QObject {
    Q_OBJECT

public:
    // Puts a scope on host, or updates the one it has.
    static MembershipAppearancePreview *install(QWidget *host, const QString &themeId, std::optional<QString> themeUri = {});
    // The nearest scope at or above widget; none outside every preview.
    [[nodiscard]] static MembershipAppearancePreview *of(const QWidget *widget);
    // Calls onChange whenever the scope above view may differ: view moved to another parent, shown, or the
    // scope's values changed. The watch ends with view.
    static void watch(QWidget *view, std::function<void()> onChange);

    [[nodiscard]] const QString &themeId() const { return m_themeId; }
    [[nodiscard]] const std::optional<QString> &themeUri() const { return m_themeUri; }
    // Signals changed() only when the theme id or URI differs from before.
    void setAppearance(const QString &themeId, std::optional<QString> themeUri);

Q_SIGNALS:
    void changed();

private:
    explicit MembershipAppearancePreview(QWidget *host);

    QString m_themeId = QStringLiteral("default");
    std::optional<QString> m_themeUri;
};

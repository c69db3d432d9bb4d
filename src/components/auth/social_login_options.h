#pragma once

#include <QStringList>
#include <QWidget>

#include <optional>

class SocialLoginTile;

// The row of outside-account providers under the sign-in form: one tile per shown provider, always in the order
// "apple", "weixin", "douyin", centred. The tile of the provider whose sign-in runs is disabled. Names outside
// those three are never drawn.
class SocialLoginOptions final : public QWidget {
    Q_OBJECT

public:
    explicit SocialLoginOptions(QWidget *parent = nullptr);

    // Rebuilds the tiles only when the shown set or the pending provider changed.
    void setProviders(const QStringList &shown, const std::optional<QString> &pending);

    [[nodiscard]] QStringList providers() const;
    [[nodiscard]] SocialLoginTile *tile(const QString &provider) const;

Q_SIGNALS:
    void selected(const QString &provider);

private:
    QStringList m_providers;
    std::optional<QString> m_pending;
    QList<SocialLoginTile *> m_tiles;
};

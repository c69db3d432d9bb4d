/*
 * Keeps a centred row of provider tiles in step with the providers and the pending sign-in it is
 * given. setProviders rebuilds the tiles only when the filtered list changed, but sets their
 * enabled state after a change of either input. A click on a tile is passed on as selected() with
 * the tile's provider.
 */
#include "components/auth/social_login_options.h"

#include "components/auth/social_login_tile.h"

#include <QHBoxLayout>

namespace {

constexpr QStringView kOrder[] = { u"apple", u"weixin", u"douyin" };

} // namespace

SocialLoginOptions::SocialLoginOptions(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("login-social-options"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addStretch();
    row->addStretch();
}

void SocialLoginOptions::setProviders(const QStringList &shown, const std::optional<QString> &pending)
{
    QStringList ordered;
    // Walking the fixed order sorts the input and drops unknown names and duplicates: douyin,
    // apple, apple becomes apple, douyin. The same providers in another order therefore count as
    // unchanged.
    for (const QStringView provider : kOrder) {
        if (shown.contains(provider))
            ordered.append(provider.toString());
    }
    if (ordered == m_providers && pending == m_pending)
        return;
    m_pending = pending;
    if (ordered != m_providers) {
        // Deleted tiles leave the layout by themselves, so only the two stretches remain and new
        // tiles go in at index 1, then 2, then 3.
        qDeleteAll(m_tiles);
        m_tiles.clear();
        m_providers = ordered;
        auto *row = static_cast<QHBoxLayout *>(layout());
        for (const QString &provider : m_providers) {
            auto *tile = new SocialLoginTile(provider, this);
            connect(tile, &QAbstractButton::clicked, this, [this, provider] { Q_EMIT selected(provider); });
            // Between the two stretches, so the row stays centred.
            row->insertWidget(row->count() - 1, tile);
            m_tiles.append(tile);
        }
    }
    // Without a pending provider the optional is empty and differs from each name, so all tiles
    // are enabled.
    for (SocialLoginTile *tile : m_tiles)
        tile->setEnabled(tile->provider() != m_pending);
}

QStringList SocialLoginOptions::providers() const
{
    return m_providers;
}

SocialLoginTile *SocialLoginOptions::tile(const QString &provider) const
{
    for (SocialLoginTile *tile : m_tiles) {
        if (tile->provider() == provider)
            return tile;
    }
    return nullptr;
}

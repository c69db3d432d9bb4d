#pragma once

#include "core/json.h"

#include <QHash>
#include <QSet>
#include <QList>
#include <QString>

#include <optional>

struct ServerContext;

// Creators as lists and the creator page answer them: profile, counts derived from their posts and communities,
// interests by name, and whether the viewer follows them.
class CreatorPresenter final {
public:
    explicit CreatorPresenter(ServerContext &context);

    // The creators among ids, in the order of ids.
    [[nodiscard]] Json present(const QList<qint64> &ids, qint64 viewerId) const;
    // The creator page's record: the summary and the entry community, communities, chat groups, direct chat and
    // pinned works; nullopt for an unknown creator.
    [[nodiscard]] std::optional<Json> detail(qint64 id, qint64 viewerId) const;
    // {"code","name"} objects of category codes.
    [[nodiscard]] Json categories(const Json &codes) const;
    // Of the creators of creatorList (an idList text), the ones the viewer follows.
    [[nodiscard]] QSet<qint64> followedBy(qint64 viewerId, const QString &creatorList) const;

private:
    ServerContext &m_context;
    // The names of the category codes; they do not change while the server runs.
    mutable QHash<QString, QString> m_categoryNames;
};

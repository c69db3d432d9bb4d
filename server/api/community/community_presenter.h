#pragma once

#include "core/json.h"

#include <QList>

#include <optional>

struct ServerContext;

// Communities as the lists and the detail answer them: cover, counts, version, the owning creator and what the
// viewer may do there.
class CommunityPresenter final {
public:
    explicit CommunityPresenter(ServerContext &context);

    // The communities among ids, in the order of ids.
    [[nodiscard]] Json present(const QList<qint64> &ids, qint64 viewerId) const;
    [[nodiscard]] std::optional<Json> presentOne(qint64 id, qint64 viewerId) const;

private:
    ServerContext &m_context;
};

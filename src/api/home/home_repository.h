#pragma once

#include "api/home/home_content.h"
#include "api/home/home_follow_state.h"

#include <QString>
#include <QtGlobal>

#include <qcoro/qcorotask.h>

// The home tab's server interface: one category's content and the signed-in user's follow relation to a
// creator. Every failure is the client's ApiException, unchanged.
class HomeRepository {
public:
    virtual ~HomeRepository() = default;

    [[nodiscard]] virtual QCoro::Task<HomeContent> fetchHome(QString category) = 0;
    [[nodiscard]] virtual QCoro::Task<HomeFollowState> setCreatorFollow(qint64 creatorId, bool following) = 0;
};

#pragma once

#include "providers/async_provider.h"

#include <QString>
#include <QtGlobal>

struct ActivityDetail;

// One activity's detail, kept in memory once loaded. It watches the session identity, so another account (or a
// new sign-in) loads its own participation state instead of seeing the previous user's; publishing an entry
// (ActivityEntryChange) invalidates it, and so does its stale change (a retry; id: the activity's id).
extern const AsyncProviderFamily<ActivityDetail, qint64> activityDetailProvider;
inline const QString kActivityDetailKind = QStringLiteral("activity_detail");

#pragma once

#include "providers/provider.h"

// The number on the main tab bar's messages tab: the unread counts of the displayed conversations plus the four
// message-center counts once they were loaded for the current session.
extern const Provider<qint64> messageTabBadgeCountProvider;

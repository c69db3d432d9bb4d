/*
 * Passes the parent to QObject, which deletes the source along with a non-null parent.
 */
#include "stores/offline/offline_status_source.h"

OfflineStatusSource::OfflineStatusSource(QObject *parent)
    : QObject(parent)
{
}

OfflineStatusSource::~OfflineStatusSource() = default;

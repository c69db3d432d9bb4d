#include "services/chat_cache/chat_cache_worker.h"

ChatCacheWorker::ChatCacheWorker()
    : m_pool(std::make_unique<QThreadPool>())
{
    // One thread that never expires: the SQLite connection stays on the thread that opened it.
    m_pool->setMaxThreadCount(1);
    m_pool->setExpiryTimeout(-1);
}

ChatCacheWorker::~ChatCacheWorker()
{
    m_pool->waitForDone();
}

/*
 * Keeps a process-wide list of what a start asks for, between open() and close(), plus the
 * handlers waiting for the close.
 */
#include "utils/startup_record.h"

#include <utility>
#include <vector>

namespace {

struct StartupRecordState {
    QList<StartupRecord::Entry> entries;
    std::vector<std::function<void()>> closeHandlers;
};

StartupRecordState &startupRecordState()
{
    static StartupRecordState state;
    return state;
}

} // namespace

void StartupRecord::open()
{
    // Only the entries are reset; handlers still waiting are kept.
    startupRecordState().entries.clear();
    s_open = true;
}

void StartupRecord::close()
{
    if (!s_open)
        return;
    s_open = false;
    // The flag is already down and the list emptied before a handler runs, so a handler that calls
    // whenClosed runs its own at once and cannot change the list being walked.
    const std::vector<std::function<void()>> handlers = std::exchange(startupRecordState().closeHandlers, {});
    for (const std::function<void()> &handler : handlers)
        handler();
}

void StartupRecord::note(Kind kind, const QString &name)
{
    if (!s_open)
        return;
    QList<Entry> &entries = startupRecordState().entries;
    Entry entry {kind, name};
    if (!entries.contains(entry))
        entries.append(std::move(entry));
}

QList<StartupRecord::Entry> StartupRecord::entries()
{
    return startupRecordState().entries;
}

void StartupRecord::whenClosed(std::function<void()> handler)
{
    if (!handler)
        return;
    if (!s_open) {
        handler();
        return;
    }
    startupRecordState().closeHandlers.push_back(std::move(handler));
}

/*
 * Tracks live QObjects by putting two callbacks into Qt's global hook table, and measures heap
 * use, so that the state before and after some work can be compared. Opening a census saves the
 * callbacks it finds and closing it puts them back; in between, both callbacks update one shared
 * book under its mutex. The queries read that book under the same mutex, and censusGrowth() turns
 * two byClass() results into one line of text.
 */
#include "support/live_objects.h"

#include <QObject>

#include <malloc.h>

#include <algorithm>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

// Qt's hook table (qhooks_p.h, not installed with the public headers): version, size, Qt version, then the
// object-added and object-removed callbacks.
extern quintptr qtHookData[];

namespace testsupport {
namespace {

enum HookIndex { HookDataVersion = 0, HookDataSize = 1, AddQObjectHook = 3, RemoveQObjectHook = 4 };
using ObjectHook = void (*)(QObject *);

struct CensusBook {
    std::mutex lock;
    std::unordered_map<const QObject *, bool> live; // the object, and whether it was made on the main thread
    std::thread::id mainThread;
    ObjectHook previousAdd = nullptr;
    ObjectHook previousRemove = nullptr;
    bool open = false;
};

CensusBook &censusBook()
{
    static CensusBook book;
    return book;
}

void censusAdd(QObject *object)
{
    CensusBook &book = censusBook();
    {
        // The lock ends with this block, before the previous hook runs: a hook that makes or
        // destroys a QObject itself would otherwise come back here and block on the non-recursive
        // mutex.
        const std::lock_guard guard(book.lock);
        // Qt calls this from QObject's own constructor, when metaObject() still answers QObject,
        // so just the address and the thread are noted; byClass() asks for the name later.
        book.live[object] = std::this_thread::get_id() == book.mainThread;
    }
    if (book.previousAdd)
        book.previousAdd(object);
}

void censusRemove(QObject *object)
{
    CensusBook &book = censusBook();
    {
        const std::lock_guard guard(book.lock);
        // An object made before the census opened is not in the map, and erasing it does nothing,
        // so its end does not lower a count.
        book.live.erase(object);
    }
    if (book.previousRemove)
        book.previousRemove(object);
}

} // namespace

LiveObjectCensus::LiveObjectCensus()
{
    CensusBook &book = censusBook();
    Q_ASSERT(!book.open);
    Q_ASSERT(qtHookData[HookDataVersion] >= 1 && qtHookData[HookDataSize] > RemoveQObjectHook);
    const std::lock_guard guard(book.lock);
    book.open = true;
    // Whichever thread opens the census counts as the main one.
    book.mainThread = std::this_thread::get_id();
    book.live.clear();
    book.previousAdd = reinterpret_cast<ObjectHook>(qtHookData[AddQObjectHook]);
    book.previousRemove = reinterpret_cast<ObjectHook>(qtHookData[RemoveQObjectHook]);
    qtHookData[AddQObjectHook] = reinterpret_cast<quintptr>(&censusAdd);
    qtHookData[RemoveQObjectHook] = reinterpret_cast<quintptr>(&censusRemove);
}

LiveObjectCensus::~LiveObjectCensus()
{
    CensusBook &book = censusBook();
    const std::lock_guard guard(book.lock);
    qtHookData[AddQObjectHook] = reinterpret_cast<quintptr>(book.previousAdd);
    qtHookData[RemoveQObjectHook] = reinterpret_cast<quintptr>(book.previousRemove);
    book.live.clear();
    book.open = false;
}

qsizetype LiveObjectCensus::count() const
{
    CensusBook &book = censusBook();
    const std::lock_guard guard(book.lock);
    return qsizetype(std::count_if(book.live.cbegin(), book.live.cend(), [](const auto &entry) { return entry.second; }));
}

QHash<QByteArray, qsizetype> LiveObjectCensus::byClass() const
{
    CensusBook &book = censusBook();
    const std::lock_guard guard(book.lock);
    QHash<QByteArray, qsizetype> classes;
    for (const auto &[object, onMainThread] : book.live) {
        if (onMainThread)
            ++classes[QByteArray(object->metaObject()->className())];
    }
    return classes;
}

QByteArray censusGrowth(
    const QHash<QByteArray, qsizetype> &before, const QHash<QByteArray, qsizetype> &after, int limit)
{
    std::vector<std::pair<QByteArray, qsizetype>> grown;
    for (auto it = after.cbegin(); it != after.cend(); ++it) {
        // A class missing from `before` counts as 0 there. With before {A: 2} and after {A: 5, B:
        // 1} the text is "A +3, B +1"; classes that shrank or vanished are not named.
        const qsizetype delta = it.value() - before.value(it.key());
        if (delta > 0)
            grown.emplace_back(it.key(), delta);
    }
    std::sort(grown.begin(), grown.end(), [](const auto &a, const auto &b) {
        // Equal growth is ordered by name, because a QHash iterates in no fixed order and the text
        // would otherwise vary between runs.
        return a.second != b.second ? a.second > b.second : a.first < b.first;
    });
    QByteArray text;
    for (int i = 0; i < int(grown.size()) && i < limit; ++i)
        text += (text.isEmpty() ? "" : ", ") + grown[i].first + " +" + QByteArray::number(grown[i].second);
    return text.isEmpty() ? QByteArrayLiteral("nothing") : text;
}

qint64 heapInUse()
{
    malloc_trim(0);
    const struct mallinfo2 info = mallinfo2();
    return qint64(info.uordblks + info.hblkhd);
}

} // namespace testsupport

#pragma once

#include <QSet>

namespace Sets {

// Puts value into set when present is true, else takes it out: the ids of the rows an action runs for.
template<class T> void mark(QSet<T> &set, const T &value, bool present)
{
    if (present)
        set.insert(value);
    else
        set.remove(value);
}

} // namespace Sets

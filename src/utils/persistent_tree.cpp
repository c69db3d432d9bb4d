/*
 * Steps a shared xorshift state, whose seed must not be zero or every result would be zero.
 */
#include "utils/persistent_tree.h"

quint64 persistentTreeCoin()
{
    static quint64 state = 0x9E3779B97F4A7C15ull;
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return state;
}

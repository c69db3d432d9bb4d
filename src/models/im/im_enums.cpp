/*
 * Maps the chat enumerations to their text names and back. One constant table per enumeration
 * serves both directions through the two templates nameIn and parseIn, so a name and its parser
 * cannot drift apart. The public functions only choose the table.
 */
#include "models/im/im_enums.h"

#include <array>
#include <utility>

namespace {

// N is written out at each table. A surplus row fails to compile, but a missing one leaves a
// trailing pair with a null text, so a new enumerator needs its row and a larger N together.
template<typename E, std::size_t N> using NameTable = std::array<std::pair<E, const char16_t *>, N>;

constexpr NameTable<ImConversationKind, 2> kConversationKinds { {
    { ImConversationKind::C2c, u"c2c" },
    { ImConversationKind::Group, u"group" },
} };

constexpr NameTable<ImMessageKind, 6> kMessageKinds { {
    { ImMessageKind::Text, u"text" },
    { ImMessageKind::Image, u"image" },
    { ImMessageKind::Voice, u"voice" },
    { ImMessageKind::File, u"file" },
    { ImMessageKind::System, u"system" },
    { ImMessageKind::Unsupported, u"unsupported" },
} };

constexpr NameTable<ImMessageDeliveryState, 4> kDeliveryStates { {
    { ImMessageDeliveryState::Sending, u"sending" },
    { ImMessageDeliveryState::Sent, u"sent" },
    { ImMessageDeliveryState::Failed, u"failed" },
    { ImMessageDeliveryState::Unknown, u"unknown" },
} };

constexpr NameTable<ImMessageVisibility, 3> kVisibilities { {
    { ImMessageVisibility::Normal, u"normal" },
    { ImMessageVisibility::Recalled, u"recalled" },
    { ImMessageVisibility::GovernanceRemoved, u"governanceRemoved" },
} };

// Linear search by value; a value without a row gives a null QString rather than an error.
template<typename E, std::size_t N> QString nameIn(const NameTable<E, N> &table, E value)
{
    for (const auto &[entry, text] : table) {
        if (entry == value)
            return QString::fromUtf16(text);
    }
    return {};
}

// Compares whole texts with case: "Group" or " group" does not match "group". An empty name
// matches no row and gives nullopt.
template<typename E, std::size_t N> std::optional<E> parseIn(const NameTable<E, N> &table, const QString &name)
{
    for (const auto &[entry, text] : table) {
        if (name == QStringView(text))
            return entry;
    }
    return std::nullopt;
}

} // namespace

namespace ImEnums {

QString name(ImConversationKind kind)
{
    return nameIn(kConversationKinds, kind);
}

QString name(ImMessageKind kind)
{
    return nameIn(kMessageKinds, kind);
}

QString name(ImMessageDeliveryState state)
{
    return nameIn(kDeliveryStates, state);
}

QString name(ImMessageVisibility visibility)
{
    return nameIn(kVisibilities, visibility);
}

std::optional<ImConversationKind> parseConversationKind(const QString &name)
{
    return parseIn(kConversationKinds, name);
}

std::optional<ImMessageKind> parseMessageKind(const QString &name)
{
    return parseIn(kMessageKinds, name);
}

std::optional<ImMessageDeliveryState> parseDeliveryState(const QString &name)
{
    return parseIn(kDeliveryStates, name);
}

std::optional<ImMessageVisibility> parseVisibility(const QString &name)
{
    return parseIn(kVisibilities, name);
}

// The cast ties the rank to the declaration order, so reordering the enumerators or inserting one
// before the last changes the ranks.
int removalRank(ImMessageVisibility visibility)
{
    return static_cast<int>(visibility);
}

} // namespace ImEnums

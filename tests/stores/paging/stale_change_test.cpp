#include "providers/changes/stale_change.h"

#include "providers/changes/entity_change_bus.h"
#include "providers/changes/entity_change_providers.h"
#include "providers/provider_container.h"
#include "providers/ref.h"

#include <gtest/gtest.h>

namespace {

const QString kStaleTestKind = QStringLiteral("stale_test");
int g_staleKindBuilds = 0;
int g_staleItemBuilds = 0;

const Provider<int> staleKindProvider("staleKindProvider", [](Ref &ref) {
    StaleChange::reloadOn(ref, kStaleTestKind);
    return ++g_staleKindBuilds;
});

const Provider<int> staleItemProvider("staleItemProvider", [](Ref &ref) {
    StaleChange::reloadOn(ref, kStaleTestKind, QStringLiteral("5"));
    return ++g_staleItemBuilds;
});

// A stale change of a kind reads every copy of that kind again when it names no id, and a copy of one id only when
// it names that id; other kinds and other changes of the same kind read nothing.
TEST(StaleChangeTest, ACopyReadsItselfAgainOnlyOnAStaleChangeThatConcernsIt)
{
    g_staleKindBuilds = 0;
    g_staleItemBuilds = 0;
    ProviderContainer container;
    EXPECT_EQ(container.read(staleKindProvider), 1);
    EXPECT_EQ(container.read(staleItemProvider), 1);
    EntityChangeBus &bus = *container.read(entityChangeBusProvider);

    const struct {
        const char *what;
        EntityChange change;
        int kindBuilds;
        int itemBuilds;
    } rows[] = {
        { "the whole kind", StaleChange::of(kStaleTestKind), 2, 2 },
        { "this id", StaleChange::of(kStaleTestKind, QStringLiteral("5")), 2, 3 },
        { "another id", StaleChange::of(kStaleTestKind, QStringLiteral("6")), 2, 3 },
        { "another kind", StaleChange::of(QStringLiteral("other_kind")), 2, 3 },
        { "another change of the kind", EntityChange { kStaleTestKind, QString(), EntityChange::kUpdated, {} }, 2, 3 },
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.what);
        bus.publish(row.change);
        EXPECT_EQ(container.read(staleKindProvider), row.kindBuilds);
        EXPECT_EQ(container.read(staleItemProvider), row.itemBuilds);
    }
}

} // namespace

/*
 * Decodes the occupation catalog in two passes: the list decoder turns each element into an
 * option, then a filter copies the usable ones in order.
 */
#include "api/mine/mine_occupation_option.h"

#include "api/client/api_decoders.h"
#include "utils/json_read.h"

QList<MineOccupationOption> MineOccupationOption::listFromJson(const Json &data)
{
    const QList<MineOccupationOption> all = ApiDecoders::list<MineOccupationOption>(data, [](const Json &element) {
        return MineOccupationOption { JsonRead::lenientString(element, "code"), JsonRead::lenientString(element, "name") };
    });
    QList<MineOccupationOption> kept;
    for (const MineOccupationOption &option : all) {
        // Both texts are needed: an entry with code "12" and an empty name is dropped without
        // failing the list.
        if (!option.code.isEmpty() && !option.name.isEmpty())
            kept.append(option);
    }
    return kept;
}

/*
 * Builds the region tree by mutual recursion: a node reads its own texts and hands "children" to
 * the list reader, which calls back for each element. The depth therefore follows the data.
 */
#include "api/mine/china_region_catalog.h"

#include "utils/json_read.h"

namespace {

QList<ChinaRegionNode> regionNodesOf(const Json &json, std::string_view key)
{
    QList<ChinaRegionNode> nodes;
    const std::optional<Json> list = JsonRead::optionalArrayStrict(json, key);
    // A list without a value gives no nodes, which is how the recursion ends at the lowest places.
    if (!list)
        return nodes;
    for (const Json &element : *list) {
        // One bad element at any depth fails the whole catalog.
        if (!element.is_object())
            throw JsonFormatError("region node must be an object");
        nodes.append(ChinaRegionNode::fromJson(element));
    }
    return nodes;
}

} // namespace

ChinaRegionNode ChinaRegionNode::fromJson(const Json &json)
{
    ChinaRegionNode node;
    node.code = JsonRead::requireString(json, "code");
    node.name = JsonRead::requireString(json, "name");
    node.children = regionNodesOf(json, "children");
    return node;
}

ChinaRegionCatalog ChinaRegionCatalog::fromJson(const Json &json)
{
    ChinaRegionCatalog catalog;
    catalog.version = JsonRead::requireString(json, "version");
    catalog.scope = JsonRead::requireString(json, "scope");
    catalog.provinces = regionNodesOf(json, "provinces");
    return catalog;
}

#pragma once

#include "api/companion/companion_values.h"
#include "utils/json_read.h"
#include "utils/json.h"

#include <QList>
#include <QString>

#include <optional>

// One page of any companion list. There is no has-more flag: a missing cursor ends the list.
template<typename T> struct CompanionPage final {
    QList<T> items;
    std::optional<QString> nextCursor;

    // "items" must be a list ("服务列表格式异常" otherwise) of objects, each turned into a T by reader.
    template<typename Reader> [[nodiscard]] static CompanionPage fromJson(const Json &json, Reader reader);

    friend bool operator==(const CompanionPage &, const CompanionPage &) = default;
};

// Throws the format error "服务列表格式异常" unless json holds a list under "items".
const Json &companionPageItems(const Json &json);

template<typename T>
template<typename Reader>
CompanionPage<T> CompanionPage<T>::fromJson(const Json &json, Reader reader)
{
    const Json &items = companionPageItems(json);
    CompanionPage page;
    page.items.reserve(qsizetype(items.size()));
    for (const Json &element : items)
        page.items.append(reader(companionObjectElement(element)));
    page.nextCursor = JsonRead::optionalText(json, "next_cursor");
    return page;
}

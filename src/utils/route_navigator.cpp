/*
 * Ties the navigator base to its QObject parent; destruction takes both guards along.
 */
#include "utils/route_navigator.h"

RouteNavigator::RouteNavigator(QObject *parent)
    : QObject(parent)
{
}

RouteNavigator::~RouteNavigator() = default;

#pragma once

#include <functional>

class DiscoverTabBody;
class ProviderContainer;
class RouteNavigator;
struct FeedPost;

// Paints the posts of a feed tab as the shared feed cards with their like, comment and share row, and reports a
// click on a card (outside its controls) to onOpen. navigator: where the action row opens what it opens.
void attachDiscoverPostCards(ProviderContainer &container, DiscoverTabBody *body, RouteNavigator *navigator,
    std::function<void(const FeedPost &)> onOpen);

#pragma once

#include <functional>

class DiscoverTabBody;
class ProviderContainer;
struct FeedPost;

// Paints the posts of a feed tab as feed cards and reports a click on a card (outside its controls) to onOpen.
void attachDiscoverPostCards(
    ProviderContainer &container, DiscoverTabBody *body, std::function<void(const FeedPost &)> onOpen);

/*
 * Translates the post screens' icon names into the kit's shapes; paint() and icon() in the header
 * both go through this one mapping.
 */
#include "components/post/post_detail_icons.h"

NuvoIconShape PostDetailIcons::shape(PostDetailIconShape shape)
{
    switch (shape) {
    case PostDetailIconShape::Heart:
        return NuvoIconShape::Heart;
    case PostDetailIconShape::HeartFilled:
        return NuvoIconShape::HeartFilled;
    case PostDetailIconShape::Bookmark:
        return NuvoIconShape::Bookmark;
    case PostDetailIconShape::BookmarkFilled:
        return NuvoIconShape::BookmarkFilled;
    case PostDetailIconShape::Share:
        return NuvoIconShape::Share;
    case PostDetailIconShape::Flag:
        return NuvoIconShape::Flag;
    case PostDetailIconShape::Folder:
        return NuvoIconShape::Folder;
    case PostDetailIconShape::AccountBox:
        return NuvoIconShape::AccountBox;
    case PostDetailIconShape::Send:
        return NuvoIconShape::Send;
    case PostDetailIconShape::More:
        return NuvoIconShape::More;
    // The one name that differs between the two enums.
    case PostDetailIconShape::Pin:
        return NuvoIconShape::LocationPin;
    case PostDetailIconShape::Hourglass:
        return NuvoIconShape::Hourglass;
    case PostDetailIconShape::RemoveCircle:
        return NuvoIconShape::RemoveCircle;
    }
    // Reached only by a value outside the enum, such as a cast integer. The switch has no default,
    // which lets a compiler warn about a new name left unmapped.
    return NuvoIconShape::More;
}

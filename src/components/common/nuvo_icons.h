#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>

class QPainter;
class QRectF;

enum class NuvoIconShape {
    ChevronLeft, // rounded back chevron of app bars
    Close, // rounded close cross of app bars
    Check, // success badge
    Cross, // error badge
    Exclamation, // warning badge
    Info, // letter i in a circle outline
    Warning, // rounded warning triangle
    ChevronRight, // forward chevron of the album
    Landscape, // outline of a picture: mountains and sun in a frame
    Refresh, // circular arrow of retry tiles
    Search, // magnifier of search fields
    CheckCircle, // filled circle with a check: the selected choice
    RadioCircle, // empty circle: a choice not selected
    Eye, // an open eye: a hidden password can be shown
    EyeOff, // the eye struck through: a shown password can be hidden
    Camera, // outline of a camera: a picture can be taken or chosen
    Person, // outline of a person: head and shoulders
    PersonFilled,
    Home, // outline of a house with a door
    HomeFilled,
    Compass, // a circle with a diamond needle
    CompassFilled,
    People, // two persons side by side
    PeopleFilled,
    ChatBubble, // a rounded speech bubble with its tail at the lower left
    ChatBubbleFilled,
    Plus, // a plus sign: create something new
    Bell, // a bell: announcements
    Gear, // a cog wheel: system settings and notices
    Trash, // a bin with a lid: delete
    CloudOff, // a cloud struck through: nothing could be loaded
    CancelCircle, // a filled circle with a cross: clear a field
    Heart, // a heart outline: like
    HeartFilled, // liked
    Bookmark, // a ribbon outline: bookmark
    BookmarkFilled, // bookmarked
    Share, // three joined dots
    Flag, // a flag on its pole: report
    Folder, // a folder with a tab: bookmark groups
    AccountBox, // a person in a rounded square: about the author
    Send, // a paper plane: send
    More, // three dots in a row: further actions
    LocationPin, // a map pin: a place
    PushPin, // an upright push pin: pinned to the top
    Hourglass, // waiting for a review
    RemoveCircle, // a circle with a bar: removed or deleted
    Calendar, // a calendar sheet with two rings: bookings and dates
    PersonOff, // a person struck through: an identity that is not in force
    ArrowUp, // an arrow pointing up: move one place earlier
    ArrowDown, // an arrow pointing down: move one place later
    DragHandle, // three short bars: drag to reorder
    Clock, // a clock face: waiting to be confirmed
    PaymentCard, // a payment card: waiting to be paid
    Luggage, // a suitcase: a trip ahead
    SupportAgent, // a head with a headset: after-sales service
    Coin, // a coin: points
    GiftBox, // a box with a bow: the mall, income
    Ticket, // a ticket with its tear line: coupons
    GiftCard, // a card with a ribbon and bow: invitations, records
    PersonAdd, // a person with a plus: join as a provider
    Note, // a sheet with lines of text: an order, or none
    Lock, // a closed padlock: a record the account may not see
    History, // a clock face with an arrow turning back: past records
    Swap, // two arrows in opposite directions, one above the other: a replacement of staff
    AccountBalance, // a bank building with columns: a payout account
    Help, // a question mark in a circle: help
};

// The UI kit's few line icons, drawn as rounded strokes so they scale to any size and colour.
class NuvoIcons final {
public:
    NuvoIcons() = delete;

    // Draws the shape into the square centred in rect.
    static void paint(QPainter &painter, NuvoIconShape shape, const QRectF &rect, const QColor &color);
    // A pixmap of size by size logical pixels drawn at the device pixel ratio.
    [[nodiscard]] static QPixmap pixmap(NuvoIconShape shape, const QColor &color, int size, qreal ratio);
    // An icon with sharp pixmaps at 1x and 2x of size.
    [[nodiscard]] static QIcon icon(NuvoIconShape shape, const QColor &color, int size);
    // A checkable button's icon: off drawn while unchecked, on while checked.
    [[nodiscard]] static QIcon toggleIcon(
        NuvoIconShape off, const QColor &offColor, NuvoIconShape on, const QColor &onColor, int size);
};

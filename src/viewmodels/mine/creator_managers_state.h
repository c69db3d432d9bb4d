#pragma once

#include "api/mine/creator_manager_dashboard.h"

#include <QMetaType>
#include <QString>

#include <optional>

// One painted row of the managers list: the permission notice, the full-quota line, a section's header (with the
// invite action on the own section), a delegation, or a section's empty text. first and last place the row in
// its section's card.
struct CreatorManagerRow final {
    enum class Kind { Notice, QuotaFull, Section, Tile, Empty };

    Kind kind = Kind::Tile;
    QString title;
    QString subtitle;
    // The own section's header carries the invite action.
    bool invite = false;
    bool inviteEnabled = false;
    CreatorManagerDelegation delegation;
    // A delegation of the creator's own list (else of the user as invitee or manager).
    bool owned = false;
    bool last = false;

    friend bool operator==(const CreatorManagerRow &, const CreatorManagerRow &) = default;
};
Q_DECLARE_METATYPE(CreatorManagerRow)

// The actions a tile or a header offers, as the page's buttons name them.
enum class CreatorManagerAction { Invite, Withdraw, Remove, Accept, Decline, Exit, ContentManagement };

struct CreatorManagersState final {
    // Absent until loaded; the own list also stays absent when the account may not keep managers (40303).
    std::optional<CreatorManagerDashboard> owned;
    std::optional<CreatorManagerDashboard> incoming;
    bool loading = true;
    bool failed = false;
    // An action runs: every action button is disabled.
    bool busy = false;
    // The last toast to show, told apart from the one before by its serial.
    QString toast;
    quint64 toastSerial = 0;

    friend bool operator==(const CreatorManagersState &, const CreatorManagersState &) = default;
};

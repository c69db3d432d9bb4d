#pragma once

#include "utils/json.h"

#include <QString>
#include <QStringList>

struct CompanionProvider;

// The texts of the staff workbench that follow from the staff profile and the dashboard.

// The lines of the application view's status panel below the status label, in order: the invitation, the note of
// a pending or rejected application, the review reason, the platform's rule and the qualification's term.
[[nodiscard]] QStringList companionProviderStatusLines(const CompanionProvider &provider);
// The lines of the working view's qualification block: the introduction, the term, the platform's rule.
[[nodiscard]] QStringList companionProviderQualificationLines(const CompanionProvider &provider);
// The display name, "服务人员" when empty.
[[nodiscard]] QString companionProviderDisplayName(const CompanionProvider &provider);
// One count of the dashboard's "counts" (an object, else none): "—" when absent or null, else the integer (a
// numeric text parsed, anything else 0).
[[nodiscard]] QString companionProviderCountText(const Json &dashboard, const char *key);

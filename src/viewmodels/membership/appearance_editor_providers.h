#pragma once

#include "providers/notifier_provider.h"
#include "viewmodels/membership/appearance_editor.h"

#include <QHashFunctions>

inline size_t qHash(AppearanceEditorKind kind, size_t seed = 0)
{
    return ::qHash(int(kind), seed);
}

// One editor per kind for the session identity, kept alive so the draft, a pending write and the phase outlive the
// screen; a new identity or network client builds new editors and disposes the old ones. After a confirmed save the
// store re-reads the benefits and the public decoration, and their providers read again.
extern const NotifierProviderFamily<AppearanceEditor, AppearanceEditorKind> appearanceEditorProvider;

#pragma once

#include <QString>

// Where the app keeps its data (preferences, drafts) and its cache, and the name its secrets go under in the
// system's credential store. A profile folder given at start-up ("--profile <folder>") moves all three under it,
// so two windows on one machine run as two users without sharing a session.
namespace AppPaths {

// Call once, before anything reads a path; an empty folder keeps the system's locations.
void useProfile(const QString &folder);
[[nodiscard]] QString dataDir();
[[nodiscard]] QString cacheDir();
// "MaroVane", or "MaroVane/<profile folder>" for a profile.
[[nodiscard]] QString secureStoreService();

// The folder named after "--profile" in the command line (also "--profile=<folder>"), or empty.
[[nodiscard]] QString profileFromArguments(int argc, char **argv);

} // namespace AppPaths

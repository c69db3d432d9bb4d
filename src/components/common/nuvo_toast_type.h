#pragma once

// Kinds of toast, each with its badge.
enum class NuvoToastType {
    Success, // white check mark on green
    Error, // white cross on red
    Warning, // white exclamation mark on amber
    Loading, // white spinner, no coloured background
};

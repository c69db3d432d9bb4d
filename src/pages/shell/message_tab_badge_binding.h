#pragma once

class MainShell;
class ProviderContainer;

// Keeps the shell's messages badge on the badge count, lets a tap on the messages tab refresh the message-center
// counts and fresh messages content refresh the conversation list, for as long as the shell lives.
void bindMessageTabBadge(MainShell &shell, ProviderContainer &container);

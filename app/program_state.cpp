// The program-wide variables that several subsystems share.

#include "app/program_state.h"

int AfterLaunchMode = AfterLaunchNormal;
bool BeepWhenFound = true;

std::array<char, ExtensionKeysSize> ExtensionKeys{};
std::int16_t ExtensionKeysLength = 0;
std::array<const char*, MaxExtensions + 1> ExtensionTable{};
std::int16_t ExtensionCount = 0;

#pragma once
// The WIN.INI the platform writes into a Windows directory that has none.

#include <string>
#include <string_view>

namespace platform {

// The name of the profile file that the WIN.INI functions read.
inline constexpr std::string_view WinIniName = "WIN.INI";

// Common extensions, each opened by the desktop's opener.
inline constexpr std::string_view DefaultWinIni =
    "[Extensions]\n"
    "txt=xdg-open ^.txt\n"
    "md=xdg-open ^.md\n"
    "log=xdg-open ^.log\n"
    "ini=xdg-open ^.ini\n"
    "csv=xdg-open ^.csv\n"
    "c=xdg-open ^.c\n"
    "cpp=xdg-open ^.cpp\n"
    "h=xdg-open ^.h\n"
    "py=xdg-open ^.py\n"
    "sh=xdg-open ^.sh\n"
    "html=xdg-open ^.html\n"
    "xml=xdg-open ^.xml\n"
    "json=xdg-open ^.json\n"
    "pdf=xdg-open ^.pdf\n"
    "png=xdg-open ^.png\n"
    "jpg=xdg-open ^.jpg\n"
    "odt=xdg-open ^.odt\n"
    "ods=xdg-open ^.ods\n"
    "doc=xdg-open ^.doc\n"
    "zip=xdg-open ^.zip\n";

// Writes DefaultWinIni into a host directory unless it holds a WIN.INI by
// any spelling, or anything at all under that name (a dangling link too).
void WriteDefaultWinIniIfMissing(const std::string& windowsDirectory);

}  // namespace platform

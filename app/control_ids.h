#pragma once
// The control identifiers of the program's dialog templates, named once.

// MAIN: the search window.
inline constexpr int FileNameRadioId = 101;      // Search by file name.
inline constexpr int FileContentsRadioId = 102;  // Search by file contents.
inline constexpr int SearchTextId = 103;         // The text to look for.
inline constexpr int DirectoryComboId = 105;     // The directory to start in.
inline constexpr int RecentFindsId = 107;        // The recent searches.
inline constexpr int FindButtonId = 108;         // Starts a search.
inline constexpr int CancelButtonId = 109;       // Saves the settings and ends the program.
inline constexpr int OptionsButtonId = 110;      // Opens the options dialog.
inline constexpr int AboutButtonId = 111;        // Opens the about dialog.
inline constexpr int ExtensionGroupId = 112;     // The frame around the extension grid.
inline constexpr int FirstExtensionBoxId = 301;  // Box 1 of the extension grid; box n is 300 + n.

// The id of extension box n (1 to MaxExtensions).
constexpr int ExtensionBoxId(int n) { return FirstExtensionBoxId + n - 1; }

// FINDLIST: one results window.
inline constexpr int ResultsListId = 400;    // The files found.
inline constexpr int LaunchButtonId = 401;   // Launches the selected file.
inline constexpr int ResultsCancelId = 402;  // Closes the results window.

// ABOUTDIALOG.
inline constexpr int ProductNameId = 601;  // The product's name and version.
inline constexpr int AboutTextId = 602;    // The about text.
inline constexpr int AboutOkId = 603;      // Closes the dialog.
inline constexpr int AboutIconId = 604;    // The program's icon.
inline constexpr int NoticeTextId = 605;   // The line under the text.

// OPTIONSDIALOG.
inline constexpr int AfterLaunchGroupId = 701;  // The frame of the after-launch choice.
inline constexpr int NormalRadioId = 702;       // Stay as is after a launch.
inline constexpr int MinimizeRadioId = 703;     // Minimize after a launch.
inline constexpr int ExitRadioId = 704;         // End the program after a launch.
inline constexpr int BeepGroupId = 710;         // The frame of the beep choice.
inline constexpr int BeepOnRadioId = 711;       // Beep for each file found.
inline constexpr int BeepOffRadioId = 712;      // Stay quiet.
inline constexpr int OptionsOkId = 720;         // Closes the dialog.

#pragma once
// Dialog templates and icons as read from the program's resource script.
// Plain C++: no window system here, so the parser can be tested and fuzzed alone.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// One control of a template, in template order. Positions and sizes are in
// dialog units; `className` is upper case ("BUTTON", "EDIT", "LISTBOX",
// "COMBOBOX", "STATIC"), whatever statement declared the control.
struct ControlTemplate {
  std::string text;
  int id = 0;
  std::string className;
  std::uint32_t style = 0;
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  int line = 0;  // Line of the script that declared it, for messages.
};

// One DIALOG resource.
struct DialogTemplate {
  std::string name;
  std::uint32_t style = 0;
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  std::string className;  // Empty: the standard dialog class.
  std::string caption;
  std::string fontName;  // Empty when the template has no FONT statement.
  int fontPointSize = 0;
  std::vector<ControlTemplate> controls;
  int line = 0;
};

// One ICON resource: its name and the bytes of its .ico file.
struct IconResource {
  std::string name;
  std::string fileName;
  std::string bytes;
};

// Everything a resource script declares, in script order.
struct ResourceSet {
  std::vector<DialogTemplate> dialogs;
  std::vector<IconResource> icons;

  // The template of that name (case-insensitive, as resource names are), or null.
  const DialogTemplate* FindDialog(std::string_view name) const;
  // The icon of that name (case-insensitive), or null.
  const IconResource* FindIcon(std::string_view name) const;
};

// Outcome of parsing: either a resource set or one message naming the line.
struct ParseResult {
  std::optional<ResourceSet> resources;
  std::string error;  // "seekpad.rc:12: unterminated string", empty on success.
};

// Reads a resource script. `loadFile` returns the bytes of a file that an
// #include line (the style header) or an ICON statement names, or nullopt
// when there is none.
ParseResult ParseResourceScript(
    std::string_view scriptName, std::string_view script,
    const std::function<std::optional<std::string>(std::string_view)>& loadFile);

// What the program calls its resources: the embedded script's file name, and
// the templates and icons its start-up requires of it. The program's tables
// are static; nothing here is copied.
struct ProgramResourceNames {
  std::string_view scriptName;
  std::span<const std::string_view> dialogs;
  std::span<const std::string_view> icons;
};

// Names the program's resources; before the first use of ProgramResources.
void NameProgramResources(const ProgramResourceNames& names);

// Empty when `resources` holds every template and icon that `names` requires;
// otherwise a message naming the first one missing.
std::string CheckProgramResources(const ProgramResourceNames& names, const ResourceSet& resources);

// The program's own resources, parsed once from the embedded script that
// NameProgramResources named; null when none was named or when it fails,
// with the error in `*error`.
const ResourceSet* ProgramResources(std::string* error = nullptr);

// A pixel rectangle.
struct PixelRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

// Dialog units to pixels: one unit is 2.5 pixels, rounded as MulDiv rounds
// (to nearest, halves away from zero), position and size each on its own.
int DialogUnitsToPixels(int units);
PixelRect DialogRectToPixels(int x, int y, int width, int height);

}  // namespace platform

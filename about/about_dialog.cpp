// The about box: its text filled in and its one button bound.

#include "about/about_dialog.h"

#include <array>
#include <string_view>

#include "app/control_ids.h"

namespace {

// The control holds at most 2047 characters.
constexpr int AboutTextLength = 2048;

// Every paragraph but the last ends with an empty line.
constexpr std::array<std::string_view, 13> AboutPieces = {
    "Seekpad helps you find and launch files on your computer's ",
    "fixed and floppy disks.  You may search for a file by ",
    "name or by contents.  For speed, you may restrict ",
    "the search to specific filename extensions and ",
    "directories.  The last 10 files found and launched ",
    "are provided in a menu for quicker launching in the ",
    "future.\r\n\r\n",
    "New releases of Seekpad are published on the project's ",
    "download page, together with notes that tell what each ",
    "release changes.\r\n\r\n",
    "More information about Seekpad, the settings file it keeps ",
    "in the Windows directory and the way it maps drives, is in ",
    "the README file that comes with the program.",
};

}  // namespace

AboutDialog::AboutDialog(platform::WindowObject* parent, std::string_view templateName)
    : platform::Dialog(parent, templateName),
      AboutText(new AboutTextEdit(this, AboutTextId, AboutTextLength)) {
  BindControlResponse(AboutOkId, &AboutDialog::HandleOk);
}

void AboutDialog::SetupWindow() {
  platform::Dialog::SetupWindow();
  // Each replacement leaves the caret behind the piece, so the pieces append.
  for (std::string_view piece : AboutPieces) {
    AboutText->ReplaceSelection(piece);
  }
}

void AboutDialog::HandleOk(platform::Message& message) { Ok(message); }

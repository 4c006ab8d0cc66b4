// Starting the look-ahead of one scan with the main window's filter and question.

#include "search/scan_look_ahead.h"

#include <string>
#include <vector>

#include "app/extension_match.h"
#include "app/main_window.h"
#include "platform/core/posix/ascii.h"
#include "platform/core/window/windows_constants.h"
#include "search/search_state.h"
#include "search/text_matching.h"

std::unique_ptr<platform::LookAhead> StartScanLookAhead(const MainWindow& window,
                                                        std::string_view text) {
  const int threads = platform::LookAheadThreads();
  if (threads <= 1) {
    return nullptr;
  }
  std::optional<platform::ContentsQuestion> question;
  if (!NameMode) {
    // The ticks are taken now: the workers must not read the check boxes,
    // and nothing can change them while the scan holds the GUI thread.
    question = MakeContentsQuestion(text);
    question->isCandidate = [ticked = TickedExtensions(window)](std::string_view name) {
      return ExtensionAmong(name, ticked);
    };
    question->enoughHits = MaxFound;
  }
  return std::make_unique<platform::LookAhead>(threads, std::move(question));
}

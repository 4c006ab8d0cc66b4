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

namespace {

// Whether a name's extension is one of `wanted`, as ExtensionWanted tells
// it against the ticked boxes.
bool HasWantedExtension(std::string_view name, const std::vector<std::string>& wanted) {
  const std::optional<std::string_view> extension = NameExtension(name);
  if (!extension) {
    return false;
  }
  for (const std::string& offered : wanted) {
    if (platform::EqualIgnoringAsciiCase(*extension, offered)) {
      return true;
    }
  }
  return false;
}

}  // namespace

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
    std::vector<std::string> wanted;
    for (int n = 1; n <= ExtensionCount; ++n) {
      if (window.ExtensionBoxes[n] != nullptr &&
          window.ExtensionBoxes[n]->GetCheck() == platform::BF_CHECKED) {
        wanted.emplace_back(ExtensionTable[n]);
      }
    }
    question.emplace();
    question->holds = [pattern = MakeContentsPattern(text)](std::span<const unsigned char> bytes) {
      return BytesHold(bytes, pattern);
    };
    question->overlap = text.empty() ? 0 : text.size() - 1;
    question->isCandidate = [wanted = std::move(wanted)](std::string_view name) {
      return HasWantedExtension(name, wanted);
    };
    question->key.assign(text);
    question->enoughHits = MaxFound;
  }
  return std::make_unique<platform::LookAhead>(threads, std::move(question));
}

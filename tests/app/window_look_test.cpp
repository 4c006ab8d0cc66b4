// What the windows draw, read from pictures of them: the push button that
// Enter would click wears the default button's dark frame, and a list box
// shows whole rows only.

#include <gtest/gtest.h>

#include <QImage>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/control_ids.h"
#include "platform/core/resources/dialog_template.h"
#include "tests/support/search_session.h"
#include "tests/support/temp_dir.h"

namespace {

namespace driver = platform::test_driver;
using search_session::Mode;
using search_session::SearchSession;

bool IsDark(const QImage& image, int x, int y) { return qGray(image.pixel(x, y)) < 80; }

// A picture of a window (controlId 0) or of one of its controls.
QImage Picture(const platform::WindowObject& window, int controlId) {
  TempDir directory("seekpad-look");
  const std::string path = directory / "picture.png";
  if (!driver::SaveImage(window, controlId, path)) {
    return QImage();
  }
  return QImage(QString::fromStdString(path));
}

// Whether the outermost ring of pixels of a control's picture is dark all
// round; nullopt when no picture could be taken.
std::optional<bool> HasDarkFrame(const platform::WindowObject& window, int controlId) {
  const QImage image = Picture(window, controlId);
  if (image.isNull()) {
    return std::nullopt;
  }
  for (int x = 0; x < image.width(); ++x) {
    if (!IsDark(image, x, 0) || !IsDark(image, x, image.height() - 1)) {
      return false;
    }
  }
  for (int y = 0; y < image.height(); ++y) {
    if (!IsDark(image, 0, y) || !IsDark(image, image.width() - 1, y)) {
      return false;
    }
  }
  return true;
}

TEST(WindowLook, TheDefaultPushButtonHasADarkFrameThatFollowsTheFocus) {
  SearchSession session;
  session.tree.Write("one.txt", "x");
  MainWindow* window = session.Start();
  ASSERT_NE(window, nullptr);
  session.Tick("TXT");
  platform::WindowObject* results = session.Find("ONE", "D:\\", Mode::Names).results;
  ASSERT_NE(results, nullptr);

  // The results window starts with the focus on its default button, Launch.
  EXPECT_EQ(HasDarkFrame(*results, LaunchButtonId), true);
  EXPECT_EQ(HasDarkFrame(*results, ResultsCancelId), false);
  // A push button with the focus is the default while it has it.
  driver::PressKey(*results, platform::Key::Tab);
  ASSERT_EQ(driver::FocusedControlId(*results), ResultsCancelId);
  EXPECT_EQ(HasDarkFrame(*results, ResultsCancelId), true);
  EXPECT_EQ(HasDarkFrame(*results, LaunchButtonId), false);
  // The main window has no default button.
  EXPECT_EQ(HasDarkFrame(*window, AboutButtonId), false);

  struct Row {
    const char* label;
    int openerId;
    int okId;
    int focusedId;
  };
  // About's focus starts on its text, away from the OK button.
  for (const Row& row : {Row{"Options", OptionsButtonId, OptionsOkId, OptionsOkId},
                         Row{"About", AboutButtonId, AboutOkId, AboutTextId}}) {
    SCOPED_TRACE(row.label);
    bool ran = false;
    driver::WhenModal([&](platform::WindowObject& dialog) {
      ran = true;
      EXPECT_EQ(driver::FocusedControlId(dialog), row.focusedId);
      EXPECT_EQ(HasDarkFrame(dialog, row.okId), true);
      driver::Click(dialog, row.okId);
    });
    driver::Click(*window, row.openerId);
    driver::ProcessEvents();
    EXPECT_TRUE(ran);
  }
}

// The text rows a list box shows, read from a picture of its window: the
// pixel rows between its top and bottom border lines (dark across the left
// half of the list, which holds the text), and the runs of rows that hold
// dark pixels there, one run for each line of text.
struct ListRows {
  int top = -1;
  int bottom = -1;
  std::vector<std::pair<int, int>> texts;  // First row and height of each line.
};

ListRows ReadList(const QImage& image, const platform::PixelRect& area) {
  ListRows rows;
  const int left = area.x + 2;
  const int right = area.x + area.width / 2;
  auto rowIs = [&](int y, bool isDark) {
    for (int x = left; x < right; ++x) {
      if (IsDark(image, x, y) != isDark) {
        return false;
      }
    }
    return true;
  };
  const int end = std::min(image.height(), area.y + area.height);
  for (int y = area.y; y < end && rows.bottom < 0; ++y) {
    if (!rowIs(y, true)) {
      continue;
    }
    if (rows.top < 0) {
      rows.top = y;
    } else if (y > rows.top + 1) {
      rows.bottom = y;
    }
  }
  if (rows.bottom < 0) {
    return rows;
  }
  for (int y = rows.top + 1; y < rows.bottom; ++y) {
    if (rowIs(y, false)) {
      continue;
    }
    if (!rows.texts.empty() && rows.texts.back().first + rows.texts.back().second == y) {
      ++rows.texts.back().second;
    } else {
      rows.texts.emplace_back(y, 1);
    }
  }
  return rows;
}

TEST(WindowLook, TheRecentFilesListShowsWholeRowsAboveTheButtons) {
  ProgramFixture program;
  std::string recent = "[RecentFinds]\n";
  for (int n = 1; n <= 10; ++n) {
    recent += std::to_string(n) + "=C:\\RECENT\\FILE" + std::to_string(n) + ".TXT\n";
  }
  program.WriteSettings(recent);
  MainWindow* window = program.Start();
  ASSERT_NE(window, nullptr);
  ASSERT_EQ(driver::ListEntries(*window, RecentFindsId).size(), 10u);
  ASSERT_EQ(driver::SelectedIndex(*window, RecentFindsId), -1);

  const std::optional<platform::PixelRect> area = TemplateControlRect("MAIN", RecentFindsId);
  ASSERT_TRUE(area.has_value());
  const QImage image = Picture(*window, 0);
  ASSERT_FALSE(image.isNull());
  const ListRows rows = ReadList(image, *area);
  ASSERT_GE(rows.top, 0) << "no top border";
  // Nothing covers the list's bottom border.
  ASSERT_GE(rows.bottom, 0) << "the bottom border is covered or missing";
  ASSERT_GE(rows.texts.size(), 2u);
  // Every line of text shows whole, and the list ends where a row ends.
  const int pitch = rows.texts[1].first - rows.texts[0].first;
  for (const auto& [first, height] : rows.texts) {
    EXPECT_EQ(height, rows.texts[0].second) << "the line at " << first << " is cut";
  }
  const int inside = rows.bottom - rows.top - 1;
  EXPECT_EQ(inside % pitch, 0) << inside << " pixels hold rows of " << pitch;
  EXPECT_EQ(inside / pitch, static_cast<int>(rows.texts.size()));
}

}  // namespace

// Text fields as the originals had them: no context menu in any of them,
// and a field filled with a text wider than itself shows the text's start.
// The right-click and the reading of what a field shows go to the widgets
// under the controls' rectangles, as the window system would deliver them.

#include <gtest/gtest.h>

#include <QApplication>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <string>

#include "app/control_ids.h"
#include "platform/core/dialog_template.h"
#include "tests/support/program_fixture.h"

namespace {

namespace driver = platform::TestDriver;

// The widget of a window of the program.
QWidget* WidgetOf(const platform::WindowObject& window) {
  const unsigned long id = driver::NativeWindowId(window);
  for (QWidget* top : QApplication::topLevelWidgets()) {
    if (static_cast<unsigned long>(top->winId()) == id) return top;
  }
  return nullptr;
}

// A point inside a control of a template, in its window's coordinates: a
// few pixels into its top line, where a drop-down combo box has its field.
QPoint InsideControl(const char* templateName, int controlId) {
  const platform::DialogTemplate* dialog = platform::ProgramResources()->FindDialog(templateName);
  if (dialog == nullptr) return {};
  for (const platform::ControlTemplate& control : dialog->controls) {
    if (control.id != controlId) continue;
    const platform::PixelRect rect =
        platform::DialogRectToPixels(control.x, control.y, control.width, control.height);
    return {rect.x + rect.width / 2, rect.y + 6};
  }
  return {};
}

// Right-clicks a point of a window; true when a context menu opened (it is
// closed again at once).
bool RightClickOpensMenu(const platform::WindowObject& window, QPoint point) {
  QWidget* top = WidgetOf(window);
  if (top == nullptr) return false;
  QWidget* target = top->childAt(point);
  if (target == nullptr) return false;
  bool opened = false;
  // A menu runs a loop of its own; this comes from inside it.
  QTimer::singleShot(0, [&opened] {
    if (QWidget* popup = QApplication::activePopupWidget()) {
      opened = true;
      popup->close();
    }
  });
  QContextMenuEvent event(QContextMenuEvent::Mouse, target->mapFrom(top, point),
                          top->mapToGlobal(point));
  QApplication::sendEvent(target, &event);
  driver::ProcessEvents();
  return opened;
}

TEST(TextFields, NoFieldOpensAContextMenu) {
  ProgramFixture program;
  MainWindow* window = program.Start();
  ASSERT_NE(window, nullptr);
  for (int id : {SearchTextId, DirectoryComboId}) {
    SCOPED_TRACE(id);
    ASSERT_NE(WidgetOf(*window), nullptr);
    EXPECT_FALSE(RightClickOpensMenu(*window, InsideControl("MAIN", id)));
  }
  bool ran = false;
  driver::WhenModal([&](platform::WindowObject& about) {
    ran = true;
    EXPECT_FALSE(RightClickOpensMenu(about, InsideControl("ABOUTDIALOG", AboutTextId)));
    driver::Click(about, AboutOkId);
  });
  driver::Click(*window, AboutButtonId);
  driver::ProcessEvents();
  EXPECT_TRUE(ran);
}

TEST(TextFields, AFieldFilledWithAWiderTextShowsItsStart) {
  ProgramFixture program;
  const std::string searchText = "START" + std::string(250, 'W');
  const std::string directory = "C:\\" + std::string(200, 'W');
  program.WriteSettings("[Options]\nSearchText=" + searchText + "\n[Directories]\n1=" + directory +
                        "\n");
  MainWindow* window = program.Start();
  ASSERT_NE(window, nullptr);
  ASSERT_EQ(driver::ControlText(*window, SearchTextId), searchText);
  ASSERT_EQ(driver::ControlText(*window, DirectoryComboId), directory);
  // The search text is selected whole and has the focus, as at every start.
  ASSERT_EQ(driver::Selection(*window, SearchTextId),
            std::make_pair(0, static_cast<int>(searchText.size())));
  // The character at a field's left edge: the text's first when it shows its start.
  auto firstShown = [&](int id) {
    QWidget* top = WidgetOf(*window);
    auto* field = top != nullptr ? qobject_cast<QLineEdit*>(top->childAt(InsideControl("MAIN", id)))
                                 : nullptr;
    if (field == nullptr) return -1;
    // The field works out what it shows as it paints.
    field->repaint();
    return field->cursorPositionAt(QPoint(field->contentsRect().left() + 3, field->height() / 2));
  };
  EXPECT_EQ(firstShown(SearchTextId), 0);
  EXPECT_EQ(firstShown(DirectoryComboId), 0);
  // Tabbing into a field selects its whole text, still shown from its start.
  driver::PressKey(*window, platform::Key::Tab);
  ASSERT_EQ(driver::FocusedControlId(*window), DirectoryComboId);
  EXPECT_EQ(firstShown(DirectoryComboId), 0);
  driver::PressKey(*window, platform::Key::BackTab);
  ASSERT_EQ(driver::FocusedControlId(*window), SearchTextId);
  EXPECT_EQ(driver::Selection(*window, SearchTextId),
            std::make_pair(0, static_cast<int>(searchText.size())));
  EXPECT_EQ(firstShown(SearchTextId), 0);
}

}  // namespace

// Text fields: no context menu in any of them, and a field filled with a
// text wider than itself shows the text's start. The right-click and the
// reading of what a field shows go to the widgets under the controls'
// rectangles, as the window system would deliver them.

#include <gtest/gtest.h>

#include <QApplication>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTimer>
#include <QWidget>
#include <optional>
#include <string>

#include "app/control_ids.h"
#include "tests/support/program_fixture.h"
#include "tests/support/qt_widgets.h"

namespace {

namespace driver = platform::test_driver;

// A point inside a control of a template, in its window's coordinates: a
// few pixels into its top line, where a drop-down combo box has its field.
// Fails the test when the template has no such control.
std::optional<QPoint> InsideControl(const char* templateName, int controlId) {
  const std::optional<platform::PixelRect> rect = TemplateControlRect(templateName, controlId);
  if (!rect) {
    ADD_FAILURE() << templateName << " has no control " << controlId;
    return std::nullopt;
  }
  return QPoint(rect->x + rect->width / 2, rect->y + 6);
}

// Whether a widget is a one-line field or the viewport of a multi-line one.
bool IsTextField(const QWidget* widget) {
  if (qobject_cast<const QLineEdit*>(widget) != nullptr) {
    return true;
  }
  const auto* text = qobject_cast<const QPlainTextEdit*>(widget->parentWidget());
  return text != nullptr && text->viewport() == widget;
}

// Right-clicks a point of a window, which must lie on a text field; whether a
// context menu opened (it is closed again at once). Fails the test, with
// nullopt, when there is no text field to click.
std::optional<bool> RightClickOpensMenu(const platform::WindowObject& window,
                                        std::optional<QPoint> point) {
  if (!point) {
    return std::nullopt;
  }
  QWidget* top = WidgetOf(window);
  if (top == nullptr) {
    ADD_FAILURE() << "the window has no widget";
    return std::nullopt;
  }
  QWidget* target = top->childAt(*point);
  if (target == nullptr || !IsTextField(target)) {
    ADD_FAILURE() << "no text field at " << point->x() << "," << point->y() << ": "
                  << (target != nullptr ? target->metaObject()->className() : "nothing");
    return std::nullopt;
  }
  bool opened = false;
  // A menu runs a loop of its own; this comes from inside it.
  QTimer::singleShot(0, [&opened] {
    if (QWidget* popup = QApplication::activePopupWidget()) {
      opened = true;
      popup->close();
    }
  });
  QContextMenuEvent event(QContextMenuEvent::Mouse, target->mapFrom(top, *point),
                          top->mapToGlobal(*point));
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
    EXPECT_EQ(RightClickOpensMenu(*window, InsideControl("MAIN", id)), false);
  }
  bool ran = false;
  driver::WhenModal([&](platform::WindowObject& about) {
    ran = true;
    EXPECT_EQ(RightClickOpensMenu(about, InsideControl("ABOUTDIALOG", AboutTextId)), false);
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
    const std::optional<QPoint> point = InsideControl("MAIN", id);
    auto* field =
        top != nullptr && point ? qobject_cast<QLineEdit*>(top->childAt(*point)) : nullptr;
    if (field == nullptr) {
      return -1;
    }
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

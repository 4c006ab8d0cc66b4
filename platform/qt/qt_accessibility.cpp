// Accessibility interfaces of our own, where Qt's do not fit how the platform
// builds its windows.

#include "platform/qt/qt_accessibility.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QComboBox>
#include <QGroupBox>
#include <QHash>
#include <QLineEdit>
#include <QMessageBox>
#include <QRadioButton>
#include <string_view>

#include "platform/core/window/accessible_names.h"

namespace platform {
namespace {

using Relations = QList<QPair<QAccessibleInterface*, QAccessible::Relation>>;

// A title as it is read: "&&" is an ampersand, a lone "&" only underlines the
// next letter.
QString WithoutMnemonics(const QString& title) {
  QString text;
  text.reserve(title.size());
  for (qsizetype i = 0; i < title.size(); ++i) {
    if (title[i] != u'&') {
      text += title[i];
    } else if (i + 1 < title.size() && title[i + 1] == u'&') {
      text += u'&';
      ++i;
    }
  }
  return text;
}

// The name a group box gives what lies in its frame: its title, or the name
// the program gave the frame.
QString FrameName(const QGroupBox& box) {
  return box.accessibleName().isEmpty() ? WithoutMnemonics(box.title()) : box.accessibleName();
}

// The innermost named group box whose frame holds a control. Group boxes are
// the siblings of the controls they frame (the template places them), so the
// frame is found by where it lies.
QGroupBox* FrameAround(const QWidget& control) {
  const QWidget* parent = control.parentWidget();
  if (parent == nullptr) {
    return nullptr;
  }
  QGroupBox* frame = nullptr;
  for (QObject* child : parent->children()) {
    auto* box = qobject_cast<QGroupBox*>(child);
    if (box == nullptr || box == &control || FrameName(*box).isEmpty()) {
      continue;
    }
    if (!box->geometry().contains(control.geometry())) {
      continue;
    }
    if (frame == nullptr || frame->geometry().contains(box->geometry())) {
      frame = box;
    }
  }
  return frame;
}

// A radio button to the reader, whose Toggle clicks it, so that the
// platform's group rule checks it and the window hears BN_CLICKED. (Qt would
// show it as a check box, since the platform runs its group, and toggle it
// past the rule.)
class RadioButtonInterface : public QAccessibleWidget {
 public:
  explicit RadioButtonInterface(QRadioButton* button)
      : QAccessibleWidget(button, QAccessible::RadioButton) {}

  QString text(QAccessible::Text kind) const override {
    if (kind == QAccessible::Name && widget()->accessibleName().isEmpty()) {
      return WithoutMnemonics(Button().text());
    }
    return QAccessibleWidget::text(kind);
  }

  QAccessible::State state() const override {
    QAccessible::State state = QAccessibleWidget::state();
    state.checkable = true;
    state.checked = Button().isChecked();
    state.pressed = Button().isDown();
    return state;
  }

  QStringList actionNames() const override {
    QStringList names;
    if (widget()->isEnabled()) {
      names << toggleAction();
    }
    return names + QAccessibleWidget::actionNames();
  }

  void doAction(const QString& action) override {
    if (action != toggleAction()) {
      QAccessibleWidget::doAction(action);
      return;
    }
    // What the mouse does; a disabled button ignores it.
    Button().click();
  }

  Relations relations(QAccessible::Relation match) const override {
    Relations related = QAccessibleWidget::relations(match);
    if (match & QAccessible::Label) {
      if (QGroupBox* frame = FrameAround(*widget())) {
        related.append({QAccessible::queryAccessibleInterface(frame), QAccessible::Label});
      }
    }
    return related;
  }

 private:
  QAbstractButton& Button() const { return *static_cast<QAbstractButton*>(widget()); }
};

// A group box that labels the radio buttons in its frame, which are its
// siblings, not its children as Qt's own interface expects.
class GroupBoxInterface : public QAccessibleWidget {
 public:
  explicit GroupBoxInterface(QGroupBox* box) : QAccessibleWidget(box, QAccessible::Grouping) {}

  QString text(QAccessible::Text kind) const override {
    if (kind == QAccessible::Name) {
      return FrameName(Box());
    }
    return QAccessibleWidget::text(kind);
  }

  Relations relations(QAccessible::Relation match) const override {
    Relations related = QAccessibleWidget::relations(match);
    if ((match & QAccessible::Labelled) == 0 || Box().parentWidget() == nullptr) {
      return related;
    }
    for (QObject* child : Box().parentWidget()->children()) {
      auto* radio = qobject_cast<QRadioButton*>(child);
      if (radio == nullptr || FrameAround(*radio) != &Box()) {
        continue;
      }
      related.append({QAccessible::queryAccessibleInterface(radio), QAccessible::Labelled});
    }
    return related;
  }

 private:
  QGroupBox& Box() const { return *static_cast<QGroupBox*>(widget()); }
};

// A message box as the dialog that it is, read as Qt reads it otherwise
// (Qt gives it the role of an alert).
class MessageBoxInterface : public QAccessibleWidget {
 public:
  explicit MessageBoxInterface(QMessageBox* box) : QAccessibleWidget(box, QAccessible::Dialog) {}

  QString text(QAccessible::Text kind) const override {
    switch (kind) {
      case QAccessible::Value:
        return Box().text();
      case QAccessible::Help:
        return Box().informativeText();
      case QAccessible::Name: {
        const QString title = QAccessibleWidget::text(kind);
        return title.isEmpty() ? Box().text() : title;
      }
      default:
        return QAccessibleWidget::text(kind);
    }
  }

 private:
  QMessageBox& Box() const { return *static_cast<QMessageBox*>(widget()); }
};

// The roles of the top-level windows that exist. A window leaves as soon as
// its destruction begins (a widget announces that first), so no interface is
// made for one that is going away. Never destroyed: the last windows may go
// after the statics at exit.
QHash<const QObject*, QAccessible::Role>& TopLevelRoles() {
  static auto* roles = new QHash<const QObject*, QAccessible::Role>;
  return *roles;
}

// Qt asks once for each class of an object, the most derived first, and
// keeps the first interface that a factory gives. It may ask while the
// object is still being constructed, before a class of ours is its type, so
// every radio button is taken as the platform's.
QAccessibleInterface* MakeInterface(const QString& className, QObject* object) {
  if (className == u"QRadioButton") {
    if (auto* radio = qobject_cast<QRadioButton*>(object)) {
      return new RadioButtonInterface(radio);
    }
  } else if (className == u"QGroupBox") {
    if (auto* box = qobject_cast<QGroupBox*>(object)) {
      return new GroupBoxInterface(box);
    }
  } else if (className == u"QMessageBox") {
    if (auto* box = qobject_cast<QMessageBox*>(object)) {
      return new MessageBoxInterface(box);
    }
  } else if (className == u"QWidget") {
    const auto role = TopLevelRoles().constFind(object);
    if (role != TopLevelRoles().constEnd()) {
      return new QAccessibleWidget(static_cast<QWidget*>(object), *role);
    }
  }
  return nullptr;
}

}  // namespace

void InstallAccessibility() {
  static const bool isInstalled = [] {
    // The factory installed last is asked first, before the one of Qt's widgets.
    QAccessible::installFactory(&MakeInterface);
    return true;
  }();
  (void)isInstalled;
}

void MarkTopLevelForAccessibility(QWidget& window, bool isDialog) {
  TopLevelRoles().insert(&window, isDialog ? QAccessible::Dialog : QAccessible::Window);
  QObject::connect(&window, &QObject::destroyed,
                   [](QObject* gone) { TopLevelRoles().remove(gone); });
}

void NameForAccessibility(QWidget& control, std::string_view templateName, int controlId) {
  const std::string_view name = AccessibleNameOf(templateName, controlId);
  if (name.empty()) {
    return;
  }
  const QString text = QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
  control.setAccessibleName(text);
  // A combo box's field is what takes the focus and is read out.
  if (auto* combo = qobject_cast<QComboBox*>(&control); combo && combo->lineEdit()) {
    combo->lineEdit()->setAccessibleName(text);
  }
}

}  // namespace platform

// Dialog windows on the Qt side.

#include "platform/qt/qt_window_peer.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QTimer>
#include <QWindow>
#include <algorithm>

#include "platform/core/window/control.h"
#include "platform/core/window/dialog_input.h"
#include "platform/core/window/dialog_navigation.h"
#include "platform/core/window/message.h"
#include "platform/core/window/modal_runs.h"
#include "platform/core/window/window_object.h"
#include "platform/qt/qt_accessibility.h"
#include "platform/qt/qt_button_peer.h"
#include "platform/qt/qt_combo_box_peer.h"
#include "platform/qt/qt_desktop_identity.h"
#include "platform/qt/qt_edit_peer.h"
#include "platform/qt/qt_fixed_frame.h"
#include "platform/qt/qt_group_box_peer.h"
#include "platform/qt/qt_list_box_peer.h"
#include "platform/qt/qt_static_peer.h"
#include "platform/qt/qt_window_services.h"

namespace platform {
namespace {

// How long a window manager may take to minimise the owned windows of a
// window it minimised.
constexpr int OwnedWindowsDelay = 150;

// The list does not own the windows. A peer enters it at the end of its constructor and leaves it
// in Release, or in its destructor if it was not released.
std::vector<QtWindowPeer*>& Windows() {
  static std::vector<QtWindowPeer*> windows;
  return windows;
}

// The window class of a program-created control.
const char* ClassNameOf(ControlKind kind) {
  switch (kind) {
    case ControlKind::Edit:
      return "EDIT";
    case ControlKind::ListBox:
      return "LISTBOX";
    case ControlKind::ComboBox:
      return "COMBOBOX";
    case ControlKind::Static:
      return "STATIC";
    default:
      // The remaining kinds share this class; MakeControlPeer tells a group box from the others by
      // the style.
      return "BUTTON";
  }
}

// The peer of the kind that a control's class and style name.
std::unique_ptr<QtControlPeer> MakeControlPeer(QtWindowPeer& window,
                                               const ControlDefinition& definition,
                                               QWidget* parent) {
  const std::string& name = definition.className;
  if (name == "BUTTON") {
    if ((definition.style & 0x0F) == BS_GROUPBOX) {
      return std::make_unique<QtGroupBoxPeer>(window, definition, parent);
    }
    return std::make_unique<QtButtonPeer>(window, definition, parent);
  }
  if (name == "EDIT") {
    return std::make_unique<QtEditPeer>(window, definition, parent);
  }
  if (name == "LISTBOX") {
    return std::make_unique<QtListBoxPeer>(window, definition, parent);
  }
  if (name == "COMBOBOX") {
    return std::make_unique<QtComboBoxPeer>(window, definition, parent);
  }
  return std::make_unique<QtStaticPeer>(window, definition, parent);
}

}  // namespace

QtDialogWidget::QtDialogWidget(QtWindowPeer* peer) : peer_(peer) {}

void QtDialogWidget::closeEvent(QCloseEvent* event) {
  // The window closes only if its object's cancel processing destroys it.
  event->ignore();
  if (peer_ != nullptr) {
    peer_->HandleClose();
  }
}

bool QtDialogWidget::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Expose && peer_ != nullptr &&
      static_cast<QWindow*>(watched)->isExposed()) {
    peer_->HandleExposed();
  }
  return false;
}

void QtDialogWidget::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::WindowStateChange && peer_ != nullptr) {
    peer_->HandleStateChange();
  }
}

QtWindowPeer::QtWindowPeer(WindowObject& object, const DialogTemplate& dialogTemplate,
                           const WindowClass* windowClass, QtWindowPeer* owner)
    : object_(&object), widget_(new QtDialogWidget(this)) {
  const std::uint32_t style = dialogTemplate.style;
  MarkTopLevelForAccessibility(*widget_, (style & DS_MODALFRAME) != 0);
  // X11 keeps the transient parent of dialog-type windows only: every owned
  // window is one, so that the window manager holds it in front of its owner.
  const bool isDialogType = owner != nullptr || (style & DS_MODALFRAME) != 0;
  Qt::WindowFlags flags = isDialogType ? Qt::Dialog : Qt::Window;
  flags |= Qt::CustomizeWindowHint;
  const bool hasCaption = (style & WS_CAPTION) == WS_CAPTION;
  const bool hasSystemMenu = (style & WS_SYSMENU) != 0;
  // The minimise bit shares its value with WS_GROUP, which only means that
  // for controls. A window of a fixed size has nothing to maximise to.
  const bool hasMinimizeBox = (style & WS_MINIMIZEBOX) != 0;
  hasMinimizeBox_ = hasMinimizeBox;
  if (owner != nullptr) {
    owner_ = owner->Widget();
  }
  if (hasCaption) {
    flags |= Qt::WindowTitleHint;
  }
  if (hasSystemMenu) {
    flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
  }
  if (hasMinimizeBox) {
    flags |= Qt::WindowMinimizeButtonHint;
  }
  widget_->setWindowFlags(flags);

  const PixelRect rect = DialogRectToPixels(dialogTemplate.x, dialogTemplate.y,
                                            dialogTemplate.width, dialogTemplate.height);
  QPoint origin(rect.x, rect.y);
  // An owned window's position counts from its owner's client area.
  if (owner != nullptr && (style & DS_ABSALIGN) == 0) {
    origin += owner->Widget()->geometry().topLeft();
  }
  widget_->setFixedSize(rect.width, rect.height);
  // The template places the client area; the frame grows around it (move()
  // would place the frame's corner there).
  widget_->setGeometry(QRect(origin, QSize(rect.width, rect.height)));

  // Dialog windows paint the window colour behind their controls.
  QPalette palette = widget_->palette();
  palette.setColor(QPalette::Window, palette.color(QPalette::Base));
  widget_->setPalette(palette);
  widget_->setAutoFillBackground(true);

  if (windowClass != nullptr && windowClass->icon) {
    widget_->setWindowIcon(ToQIcon(windowClass->icon));
  }
  SetText(dialogTemplate.caption);

  widget_->winId();
  if (widget_->windowHandle() != nullptr) {
    widget_->windowHandle()->installEventFilter(widget_);
  }
  if (owner != nullptr && widget_->windowHandle() != nullptr &&
      owner->Widget()->windowHandle() != nullptr) {
    widget_->windowHandle()->setTransientParent(owner->Widget()->windowHandle());
  }
  SetFrameHints(*widget_, hasCaption, hasSystemMenu, hasMinimizeBox);
  ApplyDesktopIdentity(*widget_);
  KeepNormalSize(*widget_);

  for (const ControlTemplate& control : dialogTemplate.controls) {
    ControlDefinition definition{
        control.id, control.className, control.style, control.text,
        DialogRectToPixels(control.x, control.y, control.width, control.height)};
    AddControl(definition);
  }
  for (const auto& control : controls_) {
    NameForAccessibility(*control->Widget(), dialogTemplate.name, control->Id());
  }
  ShowDefaultButton();
  Windows().push_back(this);
}

QtWindowPeer::~QtWindowPeer() { std::erase(Windows(), this); }

QtWindowPeer* QtWindowPeer::OfWidget(const QWidget* widget) {
  if (widget == nullptr) {
    return nullptr;
  }
  const auto* top = dynamic_cast<const QtDialogWidget*>(widget->window());
  return top != nullptr ? top->Peer() : nullptr;
}

const std::vector<QtWindowPeer*>& QtWindowPeer::All() { return Windows(); }

QtControlPeer* QtWindowPeer::AddControl(const ControlDefinition& definition) {
  // The returned pointer stays valid when the vector grows, as only the owning pointers move.
  // Controls that the program creates later come after those of the template.
  controls_.push_back(MakeControlPeer(*this, definition, widget_));
  return controls_.back().get();
}

QtControlPeer* QtWindowPeer::ControlWithId(int id) const {
  for (const auto& control : controls_) {
    if (control->Id() == id) {
      return control.get();
    }
  }
  return nullptr;
}

QtControlPeer* QtWindowPeer::ControlOfWidget(const QWidget* widget) const {
  for (const QWidget* w = widget; w != nullptr && w != widget_; w = w->parentWidget()) {
    for (const auto& control : controls_) {
      if (control->Widget() == w) {
        return control.get();
      }
    }
  }
  return nullptr;
}

QtControlPeer* QtWindowPeer::FocusedControl() const {
  // focusWidget() also names the child that will get the focus when the window is next activated,
  // so this works for an inactive window.
  return ControlOfWidget(widget_->focusWidget());
}

void QtWindowPeer::SendCommand(int id, int notifyCode, bool fromControl) {
  if (object_ == nullptr) {
    return;
  }
  Message message;
  message.number = WM_COMMAND;
  message.controlId = id;
  message.notifyCode = notifyCode;
  message.fromControl = fromControl;
  DeliverMessage(*object_, message);
}

std::optional<std::size_t> QtWindowPeer::IndexOf(const QtControlPeer* control) const {
  for (std::size_t i = 0; i < controls_.size(); ++i) {
    if (controls_[i].get() == control) {
      return i;
    }
  }
  return std::nullopt;
}

std::vector<NavigationControl> QtWindowPeer::NavigationView() const {
  std::vector<NavigationControl> view;
  view.reserve(controls_.size());
  for (const auto& control : controls_) {
    view.push_back(control->NavigationEntry());
  }
  return view;
}

void QtWindowPeer::FocusControl(std::size_t index, Qt::FocusReason reason) {
  QWidget* widget = controls_[index]->FocusWidget();
  widget->setFocus(reason);
  // A window that is not active yet records the focus without a focus event.
  ShowDefaultButton();
  // Through the field, which shows the selected text from where it should.
  if (SelectsTextOnFocus(controls_[index]->NavigationEntry())) {
    controls_[index]->SetSelection(0, -1);
  }
}

void QtWindowPeer::ShowDefaultButton() {
  // The button drawn as the default is the one that Enter clicks.
  const DialogKeyAction enter = EnterAction(NavigationView(), IndexOf(FocusedControl()));
  const bool clicks = enter.kind == DialogKeyAction::Kind::Click;
  // Goes through all the controls, so that the former default button loses its look. If Enter
  // clicks nothing, none is drawn as the default.
  for (std::size_t i = 0; i < controls_.size(); ++i) {
    controls_[i]->ShowAsDefault(clicks && enter.index == i);
  }
}

void QtWindowPeer::Activate() {
  const QWindow* handle = widget_->windowHandle();
  if (handle == nullptr || handle->isExposed() ||
      QGuiApplication::platformName() != QLatin1String("xcb")) {
    activatesWhenExposed_ = false;
    widget_->activateWindow();
    return;
  }
  // Qt would hold the request until it sees the window mapped and send it
  // then, however late: a window minimised meanwhile would come back, its
  // owner with it (openbox restores a window that it is asked to activate).
  activatesWhenExposed_ = true;
}

void QtWindowPeer::HandleExposed() {
  if (!activatesWhenExposed_) {
    return;
  }
  activatesWhenExposed_ = false;
  if (widget_->isVisible() && !IsIconic(*widget_) && (owner_ == nullptr || !IsIconic(*owner_))) {
    widget_->activateWindow();
  }
}

void QtWindowPeer::FocusControlAt(std::size_t index) {
  if (index < controls_.size()) {
    FocusControl(index, Qt::TabFocusReason);
  }
}

void QtWindowPeer::CheckRadioInGroup(QtControlPeer& radio) {
  const std::optional<std::size_t> index = IndexOf(&radio);
  if (!index) {
    return;
  }
  for (const CheckChange& change : ChooseRadioButton(NavigationView(), *index)) {
    controls_[change.index]->SetCheck(change.state);
  }
}

void QtWindowPeer::HandleClose() {
  if (object_ == nullptr) {
    return;
  }
  Message message;
  message.number = WM_CLOSE;
  DeliverMessage(*object_, message);
}

bool QtWindowPeer::StaysMinimizedNow() const {
  return StaysMinimized(hasMinimizeBox_, IsBlockedByModalRun(this));
}

void QtWindowPeer::HandleStateChange() {
  const bool isMinimized = widget_->isMinimized();
  if (isMinimized) {
    // An activation not yet carried out would bring the window back.
    activatesWhenExposed_ = false;
  }
  if (isMinimized && !StaysMinimizedNow()) {
    // A window manager offered a minimise button that the style does not
    // ask for, or minimised a blocked window with its modal one: undone.
    QPointer<QtDialogWidget> widget = widget_;
    QTimer::singleShot(0, widget, [widget] {
      QtWindowPeer* peer = widget != nullptr ? widget->Peer() : nullptr;
      if (peer != nullptr && widget->isMinimized() && peer->ComesBackNow()) {
        widget->setWindowState(widget->windowState() & ~Qt::WindowMinimized);
        widget->show();
      }
    });
  } else if (isMinimized && !wasMinimized_) {
    if (QGuiApplication::platformName() == QLatin1String("offscreen")) {
      HideOwnedWindows();
    } else {
      // A window manager that minimises owned windows with their owner
      // (openbox does) does so a moment later, and brings them back with it:
      // only the others are hidden, once it had the time.
      QPointer<QtDialogWidget> widget = widget_;
      QTimer::singleShot(OwnedWindowsDelay, widget, [widget] {
        if (widget != nullptr && widget->Peer() != nullptr && widget->isMinimized()) {
          widget->Peer()->HideOwnedWindows();
        }
      });
    }
  }
  if (!isMinimized && wasMinimized_) {
    ShowOwnedWindows();
  }
  wasMinimized_ = isMinimized;
}

bool QtWindowPeer::ComesBackNow() const {
  if (StaysMinimizedNow()) {
    return false;
  }
  // An owned window hidden with its owner comes back with it.
  const QtWindowPeer* owner = OfWidget(owner_);
  return widget_->isVisible() &&
         (owner == nullptr || !owner->widget_->isMinimized() || !owner->StaysMinimizedNow());
}

void QtWindowPeer::HideOwnedWindows() {
  hiddenOwned_.clear();
  if (object_ == nullptr) {
    return;
  }
  for (WindowObject* child : object_->Children()) {
    if (dynamic_cast<Control*>(child) != nullptr) {
      continue;
    }
    auto* peer = dynamic_cast<QtWindowPeer*>(child->Peer());
    if (peer == nullptr || !peer->Widget()->isVisible() || peer->Widget()->isMinimized()) {
      continue;
    }
    peer->Widget()->hide();
    hiddenOwned_.emplace_back(peer->Widget());
  }
}

void QtWindowPeer::ShowOwnedWindows() {
  for (const QPointer<QWidget>& owned : hiddenOwned_) {
    // A window destroyed meanwhile has gone, or has been let go.
    if (owned == nullptr || QtWindowPeer::OfWidget(owned) == nullptr) {
      continue;
    }
    // A window manager that minimised the owned windows with their owner
    // left them minimised; they come back as they were before, and the
    // owner that the user restored stays the active window.
    owned->setWindowState(owned->windowState() & ~Qt::WindowMinimized);
    owned->setAttribute(Qt::WA_ShowWithoutActivating, true);
    owned->show();
    owned->setAttribute(Qt::WA_ShowWithoutActivating, false);
  }
  hiddenOwned_.clear();
}

void QtWindowPeer::SetText(std::string_view text) {
  // Kept beside the title because the conversion to QString replaces invalid UTF-8; GetText
  // returns these bytes unchanged.
  caption_ = std::string(text);
  widget_->setWindowTitle(
      QString::fromUtf8(caption_.data(), static_cast<qsizetype>(caption_.size())));
}

std::string QtWindowPeer::GetText() const { return caption_; }

void QtWindowPeer::Show(int showCommand) {
  switch (showCommand) {
    case SW_HIDE:
      activatesWhenExposed_ = false;
      widget_->hide();
      break;
    case SW_MINIMIZE:
      widget_->showMinimized();
      break;
    default:
      if (widget_->isMinimized()) {
        widget_->showNormal();
      } else {
        widget_->show();
      }
      // The offscreen platform has no stacking and says so on every raise.
      if (QGuiApplication::platformName() != QLatin1String("offscreen")) {
        widget_->raise();
      }
      Activate();
      break;
  }
}

bool QtWindowPeer::IsMinimized() const { return widget_->isMinimized(); }

bool QtWindowPeer::IsVisible() const { return widget_->isVisible(); }

void QtWindowPeer::SetFocus() {
  Activate();
  if (QtControlPeer* focused = FocusedControl()) {
    focused->FocusWidget()->setFocus(Qt::ActiveWindowFocusReason);
  } else if (const auto first = FirstTabStop(NavigationView())) {
    FocusControl(*first, Qt::TabFocusReason);
  }
}

void QtWindowPeer::Release() {
  object_ = nullptr;
  for (const auto& control : controls_) {
    control->Bind(nullptr);
  }
  std::erase(Windows(), this);
  widget_->hide();
  widget_->Detach();
  // The widget may be inside one of its own signals now: it goes once the
  // loop has control again, and takes this peer with it.
  QObject::connect(widget_, &QObject::destroyed, [peer = this] { delete peer; });
  widget_->deleteLater();
}

WindowPeer* QtWindowPeer::AttachControl(WindowObject& object) {
  auto* control = dynamic_cast<Control*>(&object);
  if (control == nullptr) {
    return nullptr;
  }
  QtControlPeer* peer = nullptr;
  if (control->IsCreatedByProgram()) {
    ControlDefinition definition{control->ControlId(), ClassNameOf(control->Kind()),
                                 control->CreatedStyle(), control->CreatedTitle(),
                                 PixelRect{control->CreatedX(), control->CreatedY(),
                                           control->CreatedWidth(), control->CreatedHeight()}};
    peer = AddControl(definition);
  } else {
    peer = ControlWithId(control->ControlId());
    if (peer == nullptr || peer->Object() != nullptr) {
      return nullptr;
    }
  }
  peer->Bind(control);
  return peer;
}

}  // namespace platform

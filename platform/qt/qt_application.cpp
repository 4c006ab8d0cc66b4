// The application object on Qt: opening the window system, making windows
// from templates, the message loop and modal runs.

#include <xcb/xcb.h>

#include <QApplication>
#include <QEventLoop>
#include <QFont>
#include <QStyle>
#include <QStyleFactory>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "platform/core/application.h"
#include "platform/core/control.h"
#include "platform/core/dialog.h"
#include "platform/core/dialog_template.h"
#include "platform/core/dialog_window.h"
#include "platform/core/dispatch_scope.h"
#include "platform/core/message.h"
#include "platform/core/window_class.h"
#include "platform/qt/qt_dialog_manager.h"
#include "platform/qt/qt_window_peer.h"
#include "platform/qt/qt_window_services.h"

namespace platform {
namespace {

Application* theApplication = nullptr;
// Points at the local loop of Run while that loop may execute, and is null otherwise, so
// NoteMainWindowDestroyed knows whether there is a loop to end.
QEventLoop* mainLoop = nullptr;
// Set by NoteMainWindowDestroyed and cleared by the Application constructor. Run does not enter
// its loop while it is set, because the exit call that should end the loop has already passed.
bool isMainWindowGone = false;

// The font of every window: bold, sized in pixels so that the dialog units'
// layout holds whatever the screen's resolution.
constexpr int FontPixelSize = 14;

// Whether Qt will find a display; Qt itself aborts when it finds none.
// Returns the reason when not.
std::optional<std::string> MissingDisplay() {
  const char* platformName = std::getenv("QT_QPA_PLATFORM");
  // An unset or empty platform name counts as X11, and so does any name that starts with "xcb". A
  // name such as "offscreen" needs no X server, so it passes without a connection test.
  const bool isX11 =
      platformName == nullptr || *platformName == '\0' || std::strncmp(platformName, "xcb", 3) == 0;
  if (!isX11) return std::nullopt;
  const char* display = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  const bool hasX11 = display != nullptr && *display != '\0';
  if (!hasX11) {
    // With no platform name given, Qt may use Wayland, so a missing DISPLAY is then no failure. If
    // "xcb" was named, WAYLAND_DISPLAY does not help and the reason is returned.
    if (platformName == nullptr && wayland != nullptr && *wayland != '\0') return std::nullopt;
    return std::string("DISPLAY is not set");
  }
  // xcb_connect returns a connection object even when it fails, so the error is read from the
  // object first and the object is released in both cases.
  xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
  const bool isReachable = xcb_connection_has_error(connection) == 0;
  xcb_disconnect(connection);
  if (!isReachable) return std::string("cannot connect to display ") + display;
  return std::nullopt;
}

void OpenWindowSystem(const std::string& name) {
  // There is one QApplication for the process. A later Application object finds it here and keeps
  // the name, style, font and delete scheduler set the first time.
  if (qApp != nullptr) return;
  if (const std::optional<std::string> reason = MissingDisplay()) {
    std::fprintf(stderr, "%s: no display to show windows on (%s)\n", name.c_str(), reason->c_str());
    std::exit(1);
  }
  // Qt keeps the arguments for the life of the application.
  static int argc = 1;
  static std::string programName = name;
  static char* argv[] = {programName.data(), nullptr};
  new QApplication(argc, argv);
  QApplication::setApplicationName(QString::fromStdString(name));
  // Quitting is the main window's destruction, never the last window closing.
  QApplication::setQuitOnLastWindowClosed(false);
  // The factory returns null for a style it does not have; Qt's default style then stays.
  if (QStyle* style = QStyleFactory::create(QStringLiteral("Windows")))
    QApplication::setStyle(style);
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setStyleHint(QFont::SansSerif);
  font.setBold(true);
  font.setPixelSize(FontPixelSize);
  QApplication::setFont(font);
  QtDialogManager::Instance();
  // The queued call makes the deletes run from an event loop, not inside the code that asked for
  // them, which may still be using the object.
  SetPendingDeleteScheduler([] {
    QMetaObject::invokeMethod(
        qApp, [] { RunPendingDeletes(); }, Qt::QueuedConnection);
  });
}

// Makes the window of a dialog object: class, template, controls, set-up.
// Returns false with a message when it cannot be made.
bool CreateDialogWindow(Dialog& dialog, std::string& error) {
  // The checks that can refuse a dialog come before the peer is made, so these failures leave no
  // half-built window behind. Only a window destroyed during WM_INITDIALOG fails later.
  const ResourceSet* resources = CurrentResources(&error);
  if (resources == nullptr) return false;
  const DialogTemplate* dialogTemplate = resources->FindDialog(dialog.TemplateName());
  if (dialogTemplate == nullptr) {
    error = "no dialog template \"" + dialog.TemplateName() + "\"";
    return false;
  }
  // The class is registered on first use, and this must come before the template's class is looked
  // up below. Later windows with the same class name share the first description; GetWindowClass
  // is not asked again.
  if (auto* window = dynamic_cast<DialogWindow*>(&dialog)) {
    const std::string className = window->GetClassName();
    if (FindWindowClass(className) == nullptr) {
      WindowClass description;
      window->GetWindowClass(description);
      RegisterWindowClass(className, description);
    }
  }
  const WindowClass* windowClass = nullptr;
  if (!dialogTemplate->className.empty()) {
    windowClass = FindWindowClass(dialogTemplate->className);
    if (windowClass == nullptr) {
      error = "window class \"" + dialogTemplate->className + "\" of template \"" +
              dialogTemplate->name + "\" is not registered";
      return false;
    }
    if (windowClass->icon && IconPixmap(*windowClass->icon.resource).isNull()) {
      error = "icon \"" + windowClass->icon.resource->name + "\" cannot be read";
      return false;
    }
  }
  // Each control object that the program does not create itself must have its id in the template.
  // With template ids 101 and 102, a control object with id 105 stops the creation with "has no
  // control 105".
  for (WindowObject* child : dialog.Children()) {
    auto* control = dynamic_cast<Control*>(child);
    if (control == nullptr || control->IsCreatedByProgram()) continue;
    bool isInTemplate = false;
    for (const ControlTemplate& c : dialogTemplate->controls)
      isInTemplate |= c.id == control->ControlId();
    if (!isInTemplate) {
      error = "template \"" + dialogTemplate->name + "\" has no control " +
              std::to_string(control->ControlId());
      return false;
    }
  }
  QtWindowPeer* owner = nullptr;
  // The owner is the nearest ancestor that has a Qt window. Ancestors without one are passed over,
  // and the owner stays null when none is found.
  for (WindowObject* o = dialog.Parent(); o != nullptr && owner == nullptr; o = o->Parent()) {
    owner = dynamic_cast<QtWindowPeer*>(o->Peer());
  }
  auto* peer = new QtWindowPeer(dialog, *dialogTemplate, windowClass, owner);
  // The peer is attached before WM_INITDIALOG is delivered, so the dialog's set-up code runs with
  // its window in place.
  dialog.AttachPeer(peer);
  Message init;
  init.number = WM_INITDIALOG;
  DeliverMessage(dialog, init);
  // The set-up code may destroy the window, so the dialog is asked, and the peer is not touched
  // until the answer is yes.
  if (!dialog.HasWindow()) {
    error = "window of template \"" + dialogTemplate->name + "\" was destroyed while being set up";
    return false;
  }
  peer->FocusFirstTabStop();
  return true;
}

}  // namespace

Application* TheApplication() { return theApplication; }

Application::Application(std::string_view name) : name_(name) {
  OpenWindowSystem(name_);
  theApplication = this;
  // The flag outlives an Application object, so a new one must clear what the last one left.
  isMainWindowGone = false;
}

Application::~Application() {
  // A main window still alive (a test that never closed it) goes with the
  // application, so that the next application starts with no window.
  if (mainWindow_ != nullptr) delete mainWindow_;
  RunPendingDeletes();
  // Qt holds back deleteLater requests until control returns to an event loop. None need be
  // running here, so they are carried out explicitly.
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  RunAfterDispatchWork();
  // Another Application constructed in the meantime keeps its place as the current one.
  if (theApplication == this) theApplication = nullptr;
}

void Application::Start() {
  std::string error;
  if (CurrentResources(&error) == nullptr) {
    status_ = StatusResources;
    Error(status_, error);
    return;
  }
  InitMainWindow();
  if (mainWindow_ == nullptr) {
    status_ = StatusMainWindow;
    Error(status_, "no main window was constructed");
    return;
  }
  if (MakeWindow(mainWindow_) == nullptr) {
    status_ = StatusMainWindow;
    // MakeWindow has already called Destroy on the window, so the pointer is only dropped;
    // otherwise the destructor would delete it again.
    mainWindow_ = nullptr;
    return;
  }
  mainWindow_->Show(SW_SHOWNORMAL);
}

int Application::Run() {
  if (status_ != 0 || mainWindow_ == nullptr) return status_;
  QEventLoop loop;
  mainLoop = &loop;
  if (!isMainWindowGone) loop.exec();
  mainLoop = nullptr;
  // Calls queued for the loop may not have run when it exits, so the remaining deletes are done
  // here.
  RunPendingDeletes();
  RunAfterDispatchWork();
  return status_;
}

void Application::NoteMainWindowDestroyed() {
  mainWindow_ = nullptr;
  isMainWindowGone = true;
  // This only asks the main loop to stop: Run continues once control is back in that loop, after
  // any nested modal loop has returned.
  if (mainLoop != nullptr) mainLoop->exit(0);
}

// On failure the window has been sent through Destroy and null is returned, so the caller must not
// use its pointer again.
WindowObject* Application::MakeWindow(WindowObject* window) {
  if (window == nullptr) return nullptr;
  auto* dialog = dynamic_cast<Dialog*>(window);
  std::string error = "a window object without a template cannot be made";
  if (dialog == nullptr || !CreateDialogWindow(*dialog, error)) {
    Error(StatusMainWindow, error);
    window->Destroy();
    return nullptr;
  }
  auto* peer = static_cast<QtWindowPeer*>(dialog->Peer());
  if (peer->Template().style & WS_VISIBLE) peer->Show(SW_SHOWNORMAL);
  return window;
}

// Takes ownership of the dialog: it is deleted on failure and after the run, so callers must not
// touch it afterwards. A null dialog or a failed creation gives -1.
int Application::ExecDialog(Dialog* dialog) {
  if (dialog == nullptr) return -1;
  std::string error;
  if (!CreateDialogWindow(*dialog, error)) {
    Error(StatusMainWindow, error);
    delete dialog;
    return -1;
  }
  auto* peer = static_cast<QtWindowPeer*>(dialog->Peer());
  QWidget* owner = nullptr;
  for (WindowObject* o = dialog->Parent(); o != nullptr && owner == nullptr; o = o->Parent()) {
    if (auto* ownerPeer = dynamic_cast<QtWindowPeer*>(o->Peer())) owner = ownerPeer->Widget();
  }
  QEventLoop loop;
  // The loop and the modal flag are set before the window is shown, since showing it can already
  // run program code.
  peer->SetModalLoop(&loop);
  dialog->SetModal(true);
  QtDialogManager::Instance().BeginModal(*peer, owner);
  peer->Show(SW_SHOWNORMAL);
  {
    // Messages of the run return to its loop; nothing the run deletes goes
    // before the run has returned.
    DispatchScope run(DispatchScope::Kind::ModalLoop);
    NoteModalRun(*dialog);
    // An exit call made before exec has no effect on the loop, so it is entered only if the dialog
    // is still modal after being shown.
    if (dialog->IsModal()) loop.exec();
  }
  QtDialogManager::Instance().EndModal(*peer);
  // The loop is local to this call, so a window that is still there must not keep its address.
  if (dialog->HasWindow()) peer->SetModalLoop(nullptr);
  // The result is read out before the dialog that holds it is deleted.
  const int result = dialog->ModalResult();
  delete dialog;
  return result;
}

}  // namespace platform

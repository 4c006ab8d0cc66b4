// The application object: start-up, making windows from templates, the
// message loop and modal dialogs, over the window system that main installed.

#include "platform/core/window/application.h"

#include <cstdio>
#include <string>
#include <utility>

#include "platform/core/profile/profile.h"
#include "platform/core/resources/dialog_template.h"
#include "platform/core/window/control.h"
#include "platform/core/window/dialog.h"
#include "platform/core/window/dialog_navigation.h"
#include "platform/core/window/dialog_window.h"
#include "platform/core/window/dispatch_scope.h"
#include "platform/core/window/message.h"
#include "platform/core/window/modal_runs.h"
#include "platform/core/window/window_class.h"
#include "platform/core/window/window_object.h"
#include "platform/core/window/window_peer.h"
#include "platform/core/window/window_services.h"
#include "platform/core/window/window_system.h"
#include "platform/core/window/windows_constants.h"

namespace platform {
namespace {

// Turns dialog objects into windows and runs them. MakeWindow and ExecDialog both go through
// CreateDialogWindow, which finds the template, has the window system build the window and
// delivers WM_INITDIALOG; MakeWindow then leaves the object alive, while ExecDialog runs it
// modally and deletes it. The constructor installs process-wide hooks, and through one of them the
// end of the main window reaches the main loop. Start has to come before Run, which returns at
// once without a main window.
Application* theApplication = nullptr;
std::function<void(Dialog&)> modalObserver;

// Registers the window class of a dialog window the first time one is made.
void RegisterClassOf(Dialog& dialog) {
  auto* window = dynamic_cast<DialogWindow*>(&dialog);
  if (window == nullptr) {
    return;
  }
  const std::string className = window->GetClassName();
  // A class name is described once: later dialogs with the same name use the first one's
  // description, and their GetWindowClass is not called here.
  if (FindWindowClass(className) != nullptr) {
    return;
  }
  WindowClass description;
  window->GetWindowClass(description);
  RegisterWindowClass(className, description);
}

// Every control object bound to the template must have its control there.
bool CheckBoundControls(const Dialog& dialog, const DialogTemplate& dialogTemplate,
                        std::string& error) {
  for (WindowObject* child : dialog.Children()) {
    auto* control = dynamic_cast<Control*>(child);
    // A control created by the program has no template entry to match, so it is passed over, as
    // are children that are not controls.
    if (control == nullptr || control->IsCreatedByProgram()) {
      continue;
    }
    bool isInTemplate = false;
    for (const ControlTemplate& c : dialogTemplate.controls) {
      isInTemplate |= c.id == control->ControlId();
    }
    if (!isInTemplate) {
      error = "template \"" + dialogTemplate.name + "\" has no control " +
              std::to_string(control->ControlId());
      return false;
    }
  }
  return true;
}

// Makes the window of a dialog object: class, template, controls, set-up
// (WM_INITDIALOG), then the focus on the first tab stop. Returns its template,
// or null with a message when the window cannot be made.
const DialogTemplate* CreateDialogWindow(WindowSystem& windowSystem, Dialog& dialog,
                                         std::string& error) {
  const ResourceSet* resources = CurrentResources(&error);
  if (resources == nullptr) {
    return nullptr;
  }
  const DialogTemplate* dialogTemplate = resources->FindDialog(dialog.TemplateName());
  if (dialogTemplate == nullptr) {
    error = "no dialog template \"" + dialog.TemplateName() + "\"";
    return nullptr;
  }
  // This comes before the class lookup because the template may name the very class this dialog
  // registers.
  RegisterClassOf(dialog);
  const WindowClass* windowClass = nullptr;
  if (!dialogTemplate->className.empty()) {
    windowClass = FindWindowClass(dialogTemplate->className);
    if (windowClass == nullptr) {
      error = "window class \"" + dialogTemplate->className + "\" of template \"" +
              dialogTemplate->name + "\" is not registered";
      return nullptr;
    }
    // Checked before the window is made, so an unreadable icon ends in an error message with no
    // window to take down.
    if (windowClass->icon && !windowSystem.CanReadIcon(*windowClass->icon.resource)) {
      error = "icon \"" + windowClass->icon.resource->name + "\" cannot be read";
      return nullptr;
    }
  }
  if (!CheckBoundControls(dialog, *dialogTemplate, error)) {
    return nullptr;
  }
  WindowPeer* peer = windowSystem.CreateDialogWindow(dialog, *dialogTemplate, windowClass,
                                                     OwnerWindowPeer(dialog.Parent()));
  // The peer is attached before WM_INITDIALOG is delivered, so that the dialog's handler already
  // finds its window.
  dialog.AttachPeer(peer);
  Message init;
  init.number = WM_INITDIALOG;
  DeliverMessage(dialog, init);
  // The handler may have destroyed the window; without this test the lines below would use a peer
  // that is gone.
  if (!dialog.HasWindow()) {
    error = "window of template \"" + dialogTemplate->name + "\" was destroyed while being set up";
    return nullptr;
  }
  if (const auto first = FirstTabStop(peer->NavigationView())) {
    peer->FocusControlAt(*first);
  }
  return dialogTemplate;
}

}  // namespace

Application* TheApplication() { return theApplication; }

void SetModalObserver(std::function<void(Dialog& dialog)> observer) {
  modalObserver = std::move(observer);
}

Application::Application(std::string_view name, std::string_view dialogWindowClassName)
    : name_(name) {
  SetDialogWindowClassName(dialogWindowClassName);
  WindowSystem& windowSystem = EnsureWindowSystem(name_);
  SetPendingDeleteScheduler([&windowSystem] { windowSystem.SchedulePendingDeletes(); });
  SetAfterDispatchWork(FlushProfiles);
  // The handler looks up theApplication when it is called instead of capturing this, so it does
  // nothing once the application is gone. Windows other than the main one are ignored.
  WindowObject::SetWindowGoneHandler([](WindowObject& window) {
    if (theApplication != nullptr && theApplication->MainWindow() == &window) {
      theApplication->NoteMainWindowDestroyed();
    }
  });
  theApplication = this;
}

Application::~Application() {
  // A main window still alive (a test that never closed it) goes with the
  // application, so that the next application starts with no window.
  if (mainWindow_ != nullptr) {
    delete mainWindow_;
  }
  RunPendingDeletes();
  CurrentWindowSystem()->ProcessDeferredDeletes();
  // Runs after the deletes above, so profile values written by a destructor are still flushed.
  RunAfterDispatchWork();
  // A newer application may have taken the pointer over; if B was constructed after A, destroying
  // A leaves B in place.
  if (theApplication == this) {
    theApplication = nullptr;
  }
}

void Application::Start() {
  std::string error;
  // Tested first, so unreadable resources are reported as status 1 and not as a main window that
  // could not be made, status 2.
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
    // MakeWindow has already destroyed the object; a pointer kept here would make the destructor
    // delete it again.
    mainWindow_ = nullptr;
    return;
  }
  mainWindow_->Show(SW_SHOWNORMAL);
}

int Application::Run() {
  // A main window that is destroyed between Start and Run leaves the status at 0, and Run then
  // returns 0 without entering the loop.
  if (status_ != 0 || mainWindow_ == nullptr) {
    return status_;
  }
  mainLoop_.Run();
  RunPendingDeletes();
  RunAfterDispatchWork();
  return status_;
}

void Application::NoteMainWindowDestroyed() {
  // Clearing the pointer also keeps the application's destructor from deleting the object.
  mainWindow_ = nullptr;
  mainLoop_.Quit();
}

// The base constructs nothing, so unless an override records a window with SetMainWindow, Start
// fails with StatusMainWindow.
void Application::InitMainWindow() {}

WindowObject* Application::MakeWindow(WindowObject* window) {
  if (window == nullptr) {
    return nullptr;
  }
  auto* dialog = dynamic_cast<Dialog*>(window);
  // This text is reported when the object is not a Dialog, since CreateDialogWindow is then not
  // called.
  std::string error = "a window object without a template cannot be made";
  const DialogTemplate* dialogTemplate =
      dialog != nullptr ? CreateDialogWindow(*CurrentWindowSystem(), *dialog, error) : nullptr;
  if (dialogTemplate == nullptr) {
    Error(StatusMainWindow, error);
    window->Destroy();
    return nullptr;
  }
  // A template without WS_VISIBLE stays hidden until the caller shows it, as Start does for the
  // main window.
  if (dialogTemplate->style & WS_VISIBLE) {
    dialog->Peer()->Show(SW_SHOWNORMAL);
  }
  return window;
}

// Takes ownership of the dialog: it is deleted on failure as well as after the run, so the caller
// must not use it afterwards. A null dialog gives -1 with no error reported.
int Application::ExecDialog(Dialog* dialog) {
  if (dialog == nullptr) {
    return -1;
  }
  std::string error;
  if (CreateDialogWindow(*CurrentWindowSystem(), *dialog, error) == nullptr) {
    Error(StatusMainWindow, error);
    delete dialog;
    return -1;
  }
  dialog->SetModal(true);
  RunModal(*dialog->Peer(), OwnerWindowPeer(dialog->Parent()), [dialog] {
    if (modalObserver) {
      modalObserver(*dialog);
    }
  });
  // Read before the delete, because the result lives in the dialog.
  const int result = dialog->ModalResult();
  delete dialog;
  return result;
}

// Reports only and leaves status_ alone, so a dialog that fails later does not change what Run
// returns. With the name "Rec" and status 2, stderr gets "Rec: no main window was constructed
// (status 2)", while the box shows the detail alone under the title "Rec Error".
void Application::Error(int status, std::string_view detail) {
  std::string text = name_ + ": " + std::string(detail);
  std::fprintf(stderr, "%s (status %d)\n", text.c_str(), status);
  MessageBox(nullptr, detail, name_ + " Error", MB_OK);
}

}  // namespace platform

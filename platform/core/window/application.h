#pragma once
// The application object: start-up, the main window, the message loop, and
// the making of modeless windows and modal dialogs.

#include <functional>
#include <string>
#include <string_view>

#include "platform/core/resources/resources_in_use.h"
#include "platform/core/window/message_loop.h"

namespace platform {

class WindowObject;
class Dialog;

class Application {
 public:
  // Records the name, and the window class of dialog windows that name no
  // other, and opens the installed window system. With no display, prints
  // one line to stderr and ends the process with status 1.
  explicit Application(std::string_view name, std::string_view dialogWindowClassName = {});
  virtual ~Application();

  // Start-up statuses.
  static constexpr int StatusResources = 1;   // Templates or icon unreadable.
  static constexpr int StatusMainWindow = 2;  // No main window, or it could not be made.

  // First-instance and per-instance set-up: calls InitMainWindow, then makes
  // the main window's window and shows it. A failure is reported (Error) and
  // leaves Status() nonzero.
  void Start();
  // Runs the message loop until the main window is destroyed, then the
  // after-dispatch work; with a nonzero status it runs nothing. Returns the status.
  int Run();

  // The main-window hook: constructs the main window object and records it.
  virtual void InitMainWindow();
  // Makes the window of a modeless window object; on failure reports the
  // error, destroys the object and returns null.
  WindowObject* MakeWindow(WindowObject* window);
  // Creates and runs a dialog modally, returns its result (IDOK, IDCANCEL,
  // or -1 when it could not be made) and destroys the object afterwards.
  int ExecDialog(Dialog* dialog);
  // Reports a failure to the user.
  virtual void Error(int status, std::string_view detail);

  const std::string& Name() const { return name_; }
  int Status() const { return status_; }
  // A derived type names the program's own type MainWindow as ::MainWindow.
  WindowObject* MainWindow() const { return mainWindow_; }
  void SetMainWindow(WindowObject* window) { mainWindow_ = window; }

  // For the platform: the main window's window is gone.
  void NoteMainWindowDestroyed();

 private:
  std::string name_;
  int status_ = 0;
  WindowObject* mainWindow_ = nullptr;
  // Ends when the main window is destroyed, also before it runs.
  MessageLoop mainLoop_;
};

// The one application object, or null.
Application* TheApplication();

// Called with every modal dialog once it shows, before its run starts (tests
// act on it from there); empty for none.
void SetModalObserver(std::function<void(Dialog& dialog)> observer);

}  // namespace platform

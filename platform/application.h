#pragma once
// The application object: start-up, the main window, the message loop, and
// the making of modeless windows and modal dialogs.

#include <string>
#include <string_view>

namespace platform {

class WindowObject;
class Dialog;

class Application {
 public:
  // Records the name and opens the window system. With no display, prints
  // one line to stderr and ends the process with status 1.
  explicit Application(std::string_view name);
  virtual ~Application();

  // First-instance and per-instance set-up: calls InitMainWindow, then makes
  // the main window's window and shows it. A failure leaves Status() nonzero.
  void Start();
  // Runs the message loop until the main window is destroyed; reports a
  // nonzero status instead. Returns the status.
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
  WindowObject* GetMainWindow() const { return mainWindow_; }
  void SetMainWindow(WindowObject* window) { mainWindow_ = window; }

  // For the platform: the main window's window is gone.
  void NoteMainWindowDestroyed();

 private:
  std::string name_;
  int status_ = 0;
  WindowObject* mainWindow_ = nullptr;
};

// The one application object, or null.
Application* TheApplication();

}  // namespace platform

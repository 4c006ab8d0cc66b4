#pragma once
// A window made from a dialog template. Used as it stands, it is a modal
// dialog of the standard dialog class, created and run by
// Application::ExecDialog.

#include <string_view>

#include "platform/core/window/window_object.h"
#include "platform/core/window/windows_constants.h"

namespace platform {

class Dialog : public WindowObject {
 public:
  Dialog(WindowObject* parent, std::string_view templateName);

  // Runs once the window and its template's controls exist, before it is
  // shown; the base attaches the bound control objects and creates the
  // windows of program-created controls.
  virtual void SetupWindow();
  // The OK processing (response to IDOK): ends a modal run with IDOK.
  virtual void Ok(Message& message);
  // The cancel processing (response to IDCANCEL): ends a modal run with IDCANCEL.
  virtual void Cancel(Message& message);
  // Ends the modal run with a result.
  void EndDialog(int result);
  // Whether this dialog is running modally now.
  bool IsModal() const { return isModal_; }

  // The result the modal run ended with (IDCANCEL until it ends).
  int ModalResult() const { return modalResult_; }

  // For the platform: marks the modal run.
  void SetModal(bool isModal) { isModal_ = isModal; }

  // A modal run that this dialog holds ends when its owner's window goes,
  // and survives it: the run deletes the object itself.
  void ParentWindowGoing() override;

 protected:
  void DefaultProcessing(Message& message) override;

 private:
  // The base's responses to the control ids IDOK and IDCANCEL.
  void OkResponse(Message& message) { Ok(message); }
  void CancelResponse(Message& message) { Cancel(message); }

  bool isModal_ = false;
  int modalResult_ = IDCANCEL;
};

}  // namespace platform

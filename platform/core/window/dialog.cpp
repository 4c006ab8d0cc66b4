// Dialogs made from templates: set-up, OK and cancel, the end of a modal run.

#include "platform/core/window/dialog.h"

#include "platform/core/window/modal_runs.h"

namespace platform {

Dialog::Dialog(WindowObject* parent, std::string_view templateName)
    : WindowObject(parent, templateName) {
  BindControlResponse(IDOK, &Dialog::OkResponse);
  BindControlResponse(IDCANCEL, &Dialog::CancelResponse);
}

void Dialog::SetupWindow() {
  if (Peer() == nullptr) {
    return;
  }
  for (WindowObject* child : Children()) {
    child->SetupInParentWindow(*Peer());
  }
}

void Dialog::ParentWindowGoing() {
  if (!isModal_) {
    WindowObject::ParentWindowGoing();
    return;
  }
  EndDialog(IDCANCEL);
  DetachFromParent();
}

void Dialog::Ok(Message&) { EndDialog(IDOK); }

void Dialog::Cancel(Message&) { EndDialog(IDCANCEL); }

void Dialog::EndDialog(int result) {
  if (!isModal_) {
    return;
  }
  isModal_ = false;
  modalResult_ = result;
  if (Peer() != nullptr) {
    EndModalRun(*Peer());
  }
}

void Dialog::DefaultProcessing(Message& message) {
  switch (message.number) {
    case WM_INITDIALOG:
      SetupWindow();
      message.result = 1;
      break;
    case WM_CLOSE:
      // Closing from the system menu is the cancel processing.
      Cancel(message);
      break;
    default:
      WindowObject::DefaultProcessing(message);
      break;
  }
}

}  // namespace platform

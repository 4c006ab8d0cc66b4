// Dialogs made from templates: set-up, OK and cancel, the end of a modal run.

#include "platform/core/dialog.h"

#include "platform/core/check_box.h"
#include "platform/core/control.h"
#include "platform/core/edit.h"
#include "platform/core/list_control.h"
#include "platform/core/window_peer.h"

namespace platform {

Dialog::Dialog(WindowObject* parent, std::string_view templateName)
    : WindowObject(parent, templateName) {
  BindControlResponse(IDOK, &Dialog::OkResponse);
  BindControlResponse(IDCANCEL, &Dialog::CancelResponse);
}

// Ties each child control to its counterpart in the dialog's window. Controls that already have a
// window are skipped, so a repeated call leaves them alone, and one the peer cannot attach stays
// without a window while the rest go on.
void Dialog::SetupWindow() {
  if (Peer() == nullptr) return;
  for (WindowObject* child : Children()) {
    auto* control = dynamic_cast<Control*>(child);
    if (control == nullptr || control->HasWindow()) continue;
    WindowPeer* peer = Peer()->AttachControl(*control);
    if (peer == nullptr) continue;
    control->AttachPeer(peer);
    // Limits come from the text length given when the object was bound.
    if (auto* edit = dynamic_cast<Edit*>(control)) peer->SetTextLimit(edit->TextLength() - 1);
    // The limit is one less than the text length: a combo box bound with 81 accepts 80.
    if (auto* combo = dynamic_cast<ComboBox*>(control)) peer->SetTextLimit(combo->TextLength() - 1);
    // The object takes over the state the window's box already has, so the two agree from the
    // start.
    if (auto* box = dynamic_cast<CheckBox*>(control)) box->NoteCheck(peer->GetCheck());
  }
}

// Asks the direct children that are dialogs with a window, and the first refusal settles it. With
// no such child the answer is true.
bool Dialog::CanClose() {
  for (WindowObject* child : Children()) {
    auto* dialog = dynamic_cast<Dialog*>(child);
    if (dialog != nullptr && dialog->HasWindow() && !dialog->CanClose()) return false;
  }
  return true;
}

void Dialog::Ok(Message&) { EndDialog(IDOK); }

void Dialog::Cancel(Message&) { EndDialog(IDCANCEL); }

// Clearing the modal flag before telling the peer makes the first result final: a cancel arriving
// after OK returns at the test above and cannot replace IDOK. On a dialog not running modally this
// does nothing.
void Dialog::EndDialog(int result) {
  if (!isModal_) return;
  isModal_ = false;
  modalResult_ = result;
  if (Peer() != nullptr) Peer()->EndModal(result);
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

#pragma once
// A window message as the program's responses receive it.

namespace platform {

struct Message {
  unsigned number = 0;       // WM_COMMAND, WM_SETFOCUS, ...
  int controlId = 0;         // WM_COMMAND: the control or command identifier.
  int notifyCode = 0;        // WM_COMMAND: BN_CLICKED, LBN_DBLCLK, ...
  bool fromControl = false;  // WM_COMMAND: sent by a control (not a key or menu command).
  long result = 0;           // What the response answers, where the message asks.
};

}  // namespace platform

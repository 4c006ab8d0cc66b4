#pragma once
// The Qt side of a list box: entries that keep the program's bytes, a single
// selection, and LBN_SELCHANGE and LBN_DBLCLK when the style asks for them.

#include "platform/qt/qt_control_peer.h"

class QListWidget;

namespace platform {

class QtListBoxPeer : public QtControlPeer {
 public:
  QtListBoxPeer(QtControlHost& window, const ControlDefinition& definition, QWidget* parent);

  // WindowPeer.
  int InsertString(std::string_view text, int index) override;
  int DeleteString(int index) override;
  int GetCount() const override;
  std::optional<std::string> GetString(int index) const override;
  int GetSelIndex() const override;
  int SetSelIndex(int index) override;

 protected:
  bool SortsEntries() const override;

 private:
  QListWidget* list_ = nullptr;
  // The program is changing the list: its selection signals are not the user's.
  bool isProgramChange_ = false;
};

}  // namespace platform

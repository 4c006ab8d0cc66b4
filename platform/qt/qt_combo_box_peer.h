#pragma once
// The Qt side of a combo box: a list whose entries keep the program's bytes,
// and, unless it is a drop-down list, an edit field beside it. Choosing an
// entry puts its bytes in the field and sends CBN_SELCHANGE.

#include <memory>

#include "platform/qt/qt_control_peer.h"

class QComboBox;

namespace platform {

class QtLineEditField;

class QtComboBoxPeer : public QtControlPeer {
 public:
  QtComboBoxPeer(QtControlHost& window, const ControlDefinition& definition, QWidget* parent);
  ~QtComboBoxPeer() override;

  bool HasEditField() const override { return field_ != nullptr; }

  // WindowPeer: the text is the edit field's.
  void SetText(std::string_view text) override;
  std::string GetText() const override;
  void SetTextLimit(int bytes) override;
  void SetSelection(int start, int end) override;
  std::pair<int, int> GetSelection() const override;
  void ReplaceSelection(std::string_view text) override;
  // WindowPeer: the list.
  int InsertString(std::string_view text, int index) override;
  int DeleteString(int index) override;
  int GetCount() const override;
  std::optional<std::string> GetString(int index) const override;
  int GetSelIndex() const override;
  int SetSelIndex(int index) override;

 protected:
  bool SortsEntries() const override;
  void ApplyBoundResponse(int messageNumber) override;
  bool FilterEvent(QObject* watched, QEvent* event) override;

 private:
  QComboBox* combo_ = nullptr;
  std::unique_ptr<QtLineEditField> field_;  // The edit field; null for a drop-down list.
  // The program is changing the list: its selection signals are not the user's.
  bool isProgramChange_ = false;
  // The user typed in the field since an entry was chosen: none is selected.
  bool isSelectionCleared_ = false;
};

}  // namespace platform

/*
 * Puts both kinds of edit control behind one peer interface: the constructor picks the text field
 * from the style, and the text, selection and event overrides forward to it.
 */
#pragma once
// The Qt side of an edit control, single-line or multi-line (ES_MULTILINE).

#include <memory>

#include "platform/qt/qt_control_peer.h"

namespace platform {

class QtTextField;

class QtEditPeer : public QtControlPeer {
 public:
  QtEditPeer(QtControlHost& window, const ControlDefinition& definition, QWidget* parent);
  ~QtEditPeer() override;

  bool IsMultilineEdit() const override;
  bool IsReadOnly() const override;
  bool HasEditField() const override { return !IsMultilineEdit(); }

  // WindowPeer.
  void SetText(std::string_view text) override;
  std::string GetText() const override;
  void SetTextLimit(int bytes) override;
  void SetSelection(int start, int end) override;
  std::pair<int, int> GetSelection() const override;
  void ReplaceSelection(std::string_view text) override;

 protected:
  void ApplyBoundResponse(int messageNumber) override;
  bool FilterEvent(QObject* watched, QEvent* event) override;

 private:
  // Null until the constructor has built the widget; the methods use it unchecked, so none may run
  // before that.
  std::unique_ptr<QtTextField> field_;  // Single-line or multi-line.
};

}  // namespace platform

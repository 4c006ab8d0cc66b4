#pragma once
// The Qt side of a message box: a box modal to its owner window only, whose
// answer, or its going with its owner, ends its modal run.

#include <QMessageBox>
#include <QMetaObject>
#include <QPointer>
#include <string>

#include "platform/core/window/window_peer.h"
#include "platform/core/window/window_system.h"

class QWidget;

namespace platform {

class QtMessageBoxPeer : public WindowPeer {
 public:
  // Makes the box (not shown) with an OK button and no icon, owned by `owner`
  // (null: none).
  QtMessageBoxPeer(QWidget* owner, const MessageBoxRecord& record);
  ~QtMessageBoxPeer() override;

  // The box, or null once it has gone.
  QMessageBox* Box() const { return box_; }

  // WindowPeer.
  void SetText(std::string_view text) override;
  std::string GetText() const override { return caption_; }
  void Show(int showCommand) override;
  bool IsMinimized() const override;
  bool IsVisible() const override;
  void SetFocus() override;
  // Deletes the box and this peer.
  void Release() override;

 private:
  QPointer<QMessageBox> box_;
  std::string caption_;
  QMetaObject::Connection answered_;
  QMetaObject::Connection gone_;
};

}  // namespace platform

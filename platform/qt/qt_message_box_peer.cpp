// Message boxes on the Qt side.

#include "platform/qt/qt_message_box_peer.h"

#include <QMessageBox>

#include "platform/core/window/modal_runs.h"
#include "platform/core/window/windows_constants.h"
#include "platform/qt/qt_desktop_identity.h"
#include "platform/qt/qt_window_services.h"

namespace platform {

QtMessageBoxPeer::QtMessageBoxPeer(QWidget* owner, const MessageBoxRecord& record)
    : box_(new QMessageBox(owner)), caption_(record.caption) {
  box_->setIcon(QMessageBox::NoIcon);
  box_->setTextFormat(Qt::PlainText);
  box_->setWindowTitle(QString::fromStdString(record.caption));
  box_->setText(QString::fromStdString(record.text));
  box_->setStandardButtons(QMessageBox::Ok);
  // Modal to its owner only, as the dialogs are: Qt's modality (which a
  // message box takes by default) would block every window of the program.
  box_->setWindowModality(Qt::NonModal);
  // The owner's window may go while the box runs, and its children with it.
  answered_ = QObject::connect(box_, &QDialog::finished, [this] { EndModalRun(*this); });
  gone_ = QObject::connect(box_, &QObject::destroyed, [this] { EndModalRun(*this); });
  ObserveMessageBox(*box_, record);
  ApplyDesktopIdentity(*box_);
}

QtMessageBoxPeer::~QtMessageBoxPeer() {
  if (box_ != nullptr) {
    // Nothing may reach this peer once it has gone.
    QObject::disconnect(answered_);
    QObject::disconnect(gone_);
    delete box_;
  }
}

void QtMessageBoxPeer::SetText(std::string_view text) {
  caption_ = std::string(text);
  if (box_ != nullptr) {
    box_->setWindowTitle(QString::fromStdString(caption_));
  }
}

void QtMessageBoxPeer::Show(int showCommand) {
  if (box_ == nullptr) {
    return;
  }
  if (showCommand == SW_HIDE) {
    box_->hide();
  } else {
    box_->show();
  }
}

bool QtMessageBoxPeer::IsMinimized() const { return box_ != nullptr && box_->isMinimized(); }

bool QtMessageBoxPeer::IsVisible() const { return box_ != nullptr && box_->isVisible(); }

void QtMessageBoxPeer::SetFocus() {
  if (box_ != nullptr) {
    box_->raise();
    box_->activateWindow();
  }
}

void QtMessageBoxPeer::Release() { delete this; }

}  // namespace platform

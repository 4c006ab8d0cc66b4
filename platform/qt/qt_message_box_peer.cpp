// Message boxes on the Qt side.

#include "platform/qt/qt_message_box_peer.h"

#include <QFontMetrics>
#include <QGridLayout>
#include <QGuiApplication>
#include <QMessageBox>
#include <QScreen>
#include <QSpacerItem>
#include <QStyle>
#include <QTimer>
#include <QWindow>

#include "platform/core/window/message_box_size.h"
#include "platform/core/window/modal_runs.h"
#include "platform/core/window/windows_constants.h"
#include "platform/qt/qt_desktop_identity.h"
#include "platform/qt/qt_fixed_frame.h"
#include "platform/qt/qt_window_services.h"

namespace platform {
namespace {

// Makes the box wide enough to show its whole caption.
void WidenForCaption(QMessageBox& box) {
  auto* grid = qobject_cast<QGridLayout*>(box.layout());
  if (grid == nullptr) {
    return;
  }
  QFont titleFont = box.font();
  titleFont.setBold(true);
  const int captionWidth = QFontMetrics(titleFont).horizontalAdvance(box.windowTitle());
  const int barHeight = box.style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, &box);
  const QScreen* screen = box.screen();
  const int screenWidth = screen != nullptr ? screen->availableGeometry().width() : 1024;
  const QMargins margins = grid->contentsMargins();
  const int contents = grid->totalMinimumSize().width();
  const int width = MessageBoxWidth(contents, captionWidth, barHeight, screenWidth);
  if (width <= contents) {
    return;
  }
  // The box sizes itself to its layout when it shows: a spacer across the
  // layout's columns holds the width.
  grid->addItem(new QSpacerItem(width - margins.left() - margins.right(), 0, QSizePolicy::Fixed,
                                QSizePolicy::Minimum),
                grid->rowCount(), 0, 1, grid->columnCount());
}

}  // namespace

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
  WidenForCaption(*box_);
  // A window manager that offers a minimise button minimises the box that
  // the style gives none: it comes back at once, since its owner waits for it.
  box_->winId();
  if (QWindow* handle = box_->windowHandle()) {
    QPointer<QMessageBox> box = box_;
    QObject::connect(handle, &QWindow::windowStateChanged, box_, [box](Qt::WindowState state) {
      if (state != Qt::WindowMinimized) {
        return;
      }
      QTimer::singleShot(0, box, [box] {
        if (box != nullptr && box->isMinimized()) {
          box->setWindowState(box->windowState() & ~Qt::WindowMinimized);
          box->show();
          box->activateWindow();
        }
      });
    });
  }
  answered_ = QObject::connect(box_, &QDialog::finished, [this] { EndModalRun(*this); });
  gone_ = QObject::connect(box_, &QObject::destroyed, [this] { EndModalRun(*this); });
  ObserveMessageBox(*box_, record);
  ApplyDesktopIdentity(*box_);
  KeepNormalSize(*box_);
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
    return;
  }
  box_->show();
  // Without a window manager nothing else gives the box the keyboard, and
  // Enter must answer it.
  if (QGuiApplication::platformName() != QLatin1String("offscreen")) {
    box_->raise();
  }
  box_->activateWindow();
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

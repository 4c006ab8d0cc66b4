// Edit controls on the Qt side.

#include "platform/qt/qt_edit_peer.h"

#include <QLineEdit>
#include <QPalette>
#include <QPlainTextEdit>
#include <QTextDocument>
#include <QTextOption>

#include "platform/qt/qt_line_edit_field.h"
#include "platform/qt/qt_multiline_edit_field.h"

namespace platform {

// Builds the Qt widget for an edit control from its style bits and wraps it in a field object that
// does the text work. ES_MULTILINE chooses a QPlainTextEdit with a QtMultilineEditField, otherwise
// a QLineEdit with a QtLineEditField. The constructor puts in the text and hands the widget to the
// base class; after that the methods pass calls and events on to field_.
QtEditPeer::QtEditPeer(QtControlHost& window, const ControlDefinition& definition, QWidget* parent)
    : QtControlPeer(window, definition, Type::Edit) {
  const std::uint32_t style = definition.style;
  const bool isReadOnly = (style & ES_READONLY) != 0;
  Qt::Alignment alignment = Qt::AlignLeft;
  if (style & ES_CENTER) {
    alignment = Qt::AlignHCenter;
  }
  // Tested after ES_CENTER, so a style with both bits set ends up right-aligned.
  if (style & ES_RIGHT) {
    alignment = Qt::AlignRight;
  }
  QWidget* widget = nullptr;
  QWidget* viewport = nullptr;
  if (style & ES_MULTILINE) {
    auto* text = new QPlainTextEdit(parent);
    text->setReadOnly(isReadOnly);
    text->setFrameStyle((style & WS_BORDER) ? (QFrame::Box | QFrame::Plain) : QFrame::NoFrame);
    text->setLineWidth(1);
    text->setVerticalScrollBarPolicy((style & WS_VSCROLL) ? Qt::ScrollBarAlwaysOn
                                                          : Qt::ScrollBarAlwaysOff);
    text->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    text->setLineWrapMode((style & ES_AUTOHSCROLL) ? QPlainTextEdit::NoWrap
                                                   : QPlainTextEdit::WidgetWidth);
    // defaultTextOption returns a copy, so the alignment takes effect only once the option is set
    // back on the document.
    QTextOption option = text->document()->defaultTextOption();
    option.setAlignment(alignment);
    text->document()->setDefaultTextOption(option);
    text->document()->setDocumentMargin(1);
    text->viewport()->setCursor(Qt::IBeamCursor);
    field_ = std::make_unique<QtMultilineEditField>(text);
    widget = text;
    viewport = text->viewport();
  } else {
    auto* line = new QLineEdit(parent);
    line->setFrame((style & WS_BORDER) != 0);
    line->setReadOnly(isReadOnly);
    line->setAlignment(alignment | Qt::AlignVCenter);
    // Without ES_AUTOHSCROLL the field cuts what the user inserts to its visible width as well as
    // to the byte limit.
    field_ = std::make_unique<QtLineEditField>(line, (style & ES_AUTOHSCROLL) != 0);
    widget = line;
  }
  widget->setFocusPolicy(Qt::StrongFocus);
  if (style & WS_DISABLED) {
    // A disabled field shows its grey text on the window's own background.
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Disabled, QPalette::Base,
                     palette.color(QPalette::Active, QPalette::Base));
    widget->setPalette(palette);
  }
  field_->SetBytes(definition.text);
  AdoptWidget(widget);
  // A QPlainTextEdit gets its mouse events on its viewport, so that is watched besides the adopted
  // widget.
  if (viewport != nullptr) {
    WatchWidget(viewport);
  }
}

// Defaulted here, where QtTextField is a complete type, as deleting through field_ requires.
QtEditPeer::~QtEditPeer() = default;

bool QtEditPeer::IsMultilineEdit() const { return field_->IsMultiline(); }

bool QtEditPeer::IsReadOnly() const { return field_->IsReadOnly(); }

void QtEditPeer::SetText(std::string_view text) { field_->SetBytes(std::string(text)); }

std::string QtEditPeer::GetText() const { return field_->GetText(); }

void QtEditPeer::SetTextLimit(int bytes) { field_->SetLimit(bytes); }

void QtEditPeer::SetSelection(int start, int end) { field_->SetSelection(start, end); }

std::pair<int, int> QtEditPeer::GetSelection() const { return field_->GetSelection(); }

void QtEditPeer::ReplaceSelection(std::string_view text) { field_->ReplaceSelection(text); }

void QtEditPeer::ApplyBoundResponse(int messageNumber) {
  field_->ApplyBoundResponse(messageNumber);
}

bool QtEditPeer::FilterEvent(QObject* watched, QEvent* event) {
  // The single-line field saves and restores its selection only when the focus widget itself is
  // watched. It returns true where it has already delivered the event, so the result goes back
  // unchanged.
  return field_->FilterEvent(watched, event, watched == FocusWidget());
}

}  // namespace platform

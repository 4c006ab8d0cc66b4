// Controls on the Qt side. Every Qt signal and event that the program hears
// of becomes one of its messages here.

#include "qt_control_peer.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
#include <QFontMetricsF>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTextBlock>
#include <QTextDocument>
#include <QValidator>
#include <algorithm>

#include "check_box.h"
#include "dispatch_scope.h"
#include "message.h"
#include "qt_window_peer.h"
#include "qt_window_services.h"
#include "shown_text.h"
#include "window_object.h"
#include "window_services.h"

namespace platform {
namespace {

// The low bits of a style hold one kind as a number, not separate flags, so they are masked out
// and then compared for equality; testing single bits would confuse one kind with another.
constexpr std::uint32_t ButtonTypeMask = 0x0F;
constexpr std::uint32_t StaticTypeMask = 0x0F;
constexpr std::uint32_t ComboTypeMask = 0x03;

// Every list entry keeps the program's bytes beside its shown form.
constexpr int ItemBytesRole = Qt::UserRole;

// Refuses edits that would not fit the field; the peer decides.
class FieldValidator : public QValidator {
 public:
  // The edit field owns the validator as its parent, while the peer is only watched: the validator
  // can outlive the peer, and from then on it accepts everything.
  FieldValidator(QtControlPeer& peer, QObject* parent) : QValidator(parent), peer_(&peer) {}
  State validate(QString& input, int&) const override {
    if (peer_ == nullptr) return Acceptable;
    // An edit is either accepted or Invalid, never Intermediate, so Qt drops a refused keystroke
    // at once and the field keeps its former text.
    return peer_->TextFits(input) ? Acceptable : Invalid;
  }

 private:
  QPointer<QtControlPeer> peer_;
};

// The length is passed explicitly, so a zero byte inside the text does not end it.
QByteArray ToBytes(std::string_view text) {
  return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

std::string FromBytes(const QByteArray& bytes) {
  return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

// Sorted lists order their entries ignoring the case of ASCII letters.
bool SortsBefore(std::string_view a, std::string_view b) {
  // Bytes are compared unsigned, which puts non-ASCII text after the ASCII letters; as signed
  // chars, lead bytes such as 0xC3 would come first. "apple" goes before "Banana", since 'a' is
  // less than the lowered 'b', and a text goes before its own extensions.
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    auto lower = [](unsigned char c) { return (c >= 'A' && c <= 'Z') ? c + 32 : c; };
    return lower(static_cast<unsigned char>(x)) < lower(static_cast<unsigned char>(y));
  });
}

// Cuts a text to at most `room` bytes without splitting a UTF-8 sequence.
std::string_view CutToRoom(std::string_view text, std::size_t room) {
  // This also covers a room of npos, meaning no limit. Past this line the text is longer than the
  // room, so text[cut] below is within bounds.
  if (text.size() <= room) return text;
  // Steps back while the first byte left out is a continuation byte. For "aé" (61 C3 A9) and room
  // 2, text[2] is A9, so cut becomes 1; text[1] is C3, which starts a sequence, and "a" is
  // returned.
  std::size_t cut = room;
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  return text.substr(0, cut);
}

}  // namespace

// The class name picks the Make method, which must set widget_ and type_ before the common steps
// below use them. An unknown class name becomes a static. The style bits for disabled and visible
// are applied last, to whichever widget was made.
QtControlPeer::QtControlPeer(QtWindowPeer& window, const ControlDefinition& definition, QWidget* parent)
    : window_(window), definition_(definition), type_(Type::Static) {
  if (definition_.className == "BUTTON") {
    MakeButton(parent);
  } else if (definition_.className == "EDIT") {
    MakeEdit(parent);
  } else if (definition_.className == "LISTBOX") {
    MakeList(parent);
  } else if (definition_.className == "COMBOBOX") {
    MakeCombo(parent);
  } else {
    MakeStatic(parent);
  }
  // MakeCombo has already set a geometry with the closed height; the template's rectangle would
  // stretch the box to its dropped height.
  if (type_ != Type::ComboBox) {
    widget_->setGeometry(definition_.rect.x, definition_.rect.y, definition_.rect.width, definition_.rect.height);
  }
  widget_->setEnabled((definition_.style & WS_DISABLED) == 0);
  widget_->setVisible((definition_.style & WS_VISIBLE) != 0);
  widget_->installEventFilter(this);
  if (FocusWidget() != widget_) FocusWidget()->installEventFilter(this);
  if (text_ != nullptr) text_->viewport()->installEventFilter(this);
}

QtControlPeer::~QtControlPeer() = default;

// Makes the Qt button for the style's kind and turns its signals into program messages. The
// title's own bytes are kept in bytes_, since GetText returns those for a button and not what Qt
// shows. A group box returns early: it gets no button_ and no signals, so Click and SetCheck do
// nothing to it.
void QtControlPeer::MakeButton(QWidget* parent) {
  const std::uint32_t kind = definition_.style & ButtonTypeMask;
  const QString title = QString::fromUtf8(ToBytes(definition_.text));
  bytes_ = definition_.text;
  switch (kind) {
    case BS_GROUPBOX: {
      type_ = Type::GroupBox;
      auto* group = new QGroupBox(title, parent);
      // A group box only frames its group: clicks pass through it.
      group->setAttribute(Qt::WA_TransparentForMouseEvents);
      group->setFocusPolicy(Qt::NoFocus);
      widget_ = group;
      // Stacked beneath its siblings, so that it does not paint over controls made earlier that
      // lie inside its frame.
      group->lower();
      return;
    }
    case BS_CHECKBOX:
    case BS_AUTOCHECKBOX:
    case BS_3STATE:
    case BS_AUTO3STATE:
      type_ = Type::CheckBox;
      button_ = new QCheckBox(title, parent);
      break;
    case BS_RADIOBUTTON:
    case BS_AUTORADIOBUTTON: {
      type_ = Type::RadioButton;
      auto* radio = new QRadioButton(title, parent);
      // Groups come from the template; the platform unchecks the others.
      radio->setAutoExclusive(false);
      button_ = radio;
      break;
    }
    default: {
      type_ = Type::PushButton;
      auto* push = new QPushButton(title, parent);
      // In a QDialog Qt makes push buttons auto-default, and the one with the focus would then act
      // as the default. With that off, the template's BS_DEFPUSHBUTTON alone decides.
      push->setAutoDefault(false);
      push->setDefault(kind == BS_DEFPUSHBUTTON);
      button_ = push;
      break;
    }
  }
  widget_ = button_;
  button_->setFocusPolicy(Qt::StrongFocus);
  if (type_ != Type::PushButton) button_->setCheckable(true);
  // toggled comes for the user's clicks and for setChecked alike, so the bound object's record
  // follows the button whoever changed it. Setting the state it already has emits nothing.
  connect(button_, &QAbstractButton::toggled, this, [this](bool isChecked) {
    if (checkObject_ != nullptr) checkObject_->NoteCheck(isChecked ? BF_CHECKED : BF_UNCHECKED);
  });
  // Qt flips the check before it emits clicked. For the kinds that are not automatic the flip is
  // undone here, so the program finds the state from before the click and sets the new one itself.
  connect(button_, &QAbstractButton::clicked, this, [this] {
    const std::uint32_t buttonKind = definition_.style & ButtonTypeMask;
    if (type_ == Type::RadioButton) {
      if (buttonKind == BS_AUTORADIOBUTTON) {
        window_.CheckRadioInGroup(*this);
      } else {
        button_->setChecked(!button_->isChecked());  // Only the program checks it.
      }
    } else if (type_ == Type::CheckBox && buttonKind != BS_AUTOCHECKBOX &&
               buttonKind != BS_AUTO3STATE) {
      button_->setChecked(!button_->isChecked());
    }
    // Sent last, so that a handler asking for the check state gets the settled one.
    Notify(BN_CLICKED);
  });
}

// Makes a QPlainTextEdit for a multi-line field and a QLineEdit otherwise. Just one of text_ and
// line_ is set, and the other methods tell the two sorts of field apart by which one it is.
void QtControlPeer::MakeEdit(QWidget* parent) {
  type_ = Type::Edit;
  const bool isReadOnly = (definition_.style & ES_READONLY) != 0;
  Qt::Alignment alignment = Qt::AlignLeft;
  if (definition_.style & ES_CENTER) alignment = Qt::AlignHCenter;
  if (definition_.style & ES_RIGHT) alignment = Qt::AlignRight;
  if (definition_.style & ES_MULTILINE) {
    text_ = new QPlainTextEdit(parent);
    text_->setReadOnly(isReadOnly);
    text_->setFrameStyle((definition_.style & WS_BORDER) ? (QFrame::Box | QFrame::Plain) : QFrame::NoFrame);
    text_->setLineWidth(1);
    text_->setVerticalScrollBarPolicy((definition_.style & WS_VSCROLL) ? Qt::ScrollBarAlwaysOn
                                                                 : Qt::ScrollBarAlwaysOff);
    text_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    text_->setLineWrapMode((definition_.style & ES_AUTOHSCROLL) ? QPlainTextEdit::NoWrap
                                                          : QPlainTextEdit::WidgetWidth);
    // QPlainTextEdit has no alignment setting of its own, so it goes through the document's
    // default option. That option is a copy and takes effect only when set back.
    QTextOption option = text_->document()->defaultTextOption();
    option.setAlignment(alignment);
    text_->document()->setDefaultTextOption(option);
    text_->document()->setDocumentMargin(1);
    text_->viewport()->setCursor(Qt::IBeamCursor);
    widget_ = text_;
  } else {
    line_ = new QLineEdit(parent);
    line_->setFrame((definition_.style & WS_BORDER) != 0);
    line_->setReadOnly(isReadOnly);
    line_->setAlignment(alignment | Qt::AlignVCenter);
    // This counts UTF-16 units and is separate from limit_, which counts UTF-8 bytes and is
    // checked in TextFits.
    line_->setMaxLength(32767);
    line_->setValidator(new FieldValidator(*this, line_));
    // textChanged comes only after the validator has let an edit pass, so during validation
    // acceptedText_ still holds the text from before the edit, which TextFits relies on. The
    // connection must precede SetFieldBytes below, or the template's text would be missed.
    connect(line_, &QLineEdit::textChanged, this, [this](const QString& text) { acceptedText_ = text; });
    widget_ = line_;
  }
  widget_->setFocusPolicy(Qt::StrongFocus);
  if (definition_.style & WS_DISABLED) {
    // A disabled field shows its grey text on the window's own background.
    QPalette palette = widget_->palette();
    palette.setColor(QPalette::Disabled, QPalette::Base, palette.color(QPalette::Active, QPalette::Base));
    widget_->setPalette(palette);
  }
  SetFieldBytes(definition_.text);
}

// Without LBS_NOTIFY the list reports nothing. Selection changes made by the program's own calls
// are muted through isProgramChange_, so the program hears of the user's choices and not of its
// own.
void QtControlPeer::MakeList(QWidget* parent) {
  type_ = Type::ListBox;
  list_ = new QListWidget(parent);
  list_->setSelectionMode(QAbstractItemView::SingleSelection);
  list_->setFrameStyle((definition_.style & WS_BORDER) ? (QFrame::Box | QFrame::Plain) : QFrame::NoFrame);
  list_->setVerticalScrollBarPolicy((definition_.style & WS_VSCROLL) ? Qt::ScrollBarAsNeeded
                                                               : Qt::ScrollBarAlwaysOff);
  list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  list_->setFocusPolicy(Qt::StrongFocus);
  widget_ = list_;
  const bool notifies = (definition_.style & LBS_NOTIFY) != 0;
  connect(list_, &QListWidget::itemSelectionChanged, this, [this, notifies] {
    if (notifies && !isProgramChange_) Notify(LBN_SELCHANGE);
  });
  connect(list_, &QListWidget::itemDoubleClicked, this, [this, notifies] {
    if (notifies) Notify(LBN_DBLCLK);
  });
}

void QtControlPeer::MakeCombo(QWidget* parent) {
  type_ = Type::ComboBox;
  combo_ = new QComboBox(parent);
  const std::uint32_t kind = definition_.style & ComboTypeMask;
  // Every kind but the plain drop-down list gets an edit field; line_ then points at the combo's
  // own QLineEdit, and the text methods treat it like a single-line field.
  combo_->setEditable(kind != CBS_DROPDOWNLIST);
  // By default Qt adds the typed text to the list on Enter, and completes typing from the list;
  // both are turned off so that the entries and the field hold only what the program or the user
  // put there.
  combo_->setInsertPolicy(QComboBox::NoInsert);
  combo_->setDuplicatesEnabled(true);
  combo_->setFocusPolicy(Qt::StrongFocus);
  if (combo_->isEditable()) {
    line_ = combo_->lineEdit();
    combo_->setCompleter(nullptr);
    line_->setMaxLength(32767);
    line_->setValidator(new FieldValidator(*this, line_));
    connect(line_, &QLineEdit::textChanged, this, [this](const QString& text) { acceptedText_ = text; });
  }
  widget_ = combo_;
  // The template's height is the height with the list dropped; closed, the
  // box is one line high.
  const int closedHeight = std::min(combo_->sizeHint().height(), definition_.rect.height);
  combo_->setGeometry(definition_.rect.x, definition_.rect.y, definition_.rect.width, closedHeight);
  const int itemHeight = std::max(1, combo_->fontMetrics().height() + 2);
  // The rows fill what the closed box leaves of the template's height. With a height of 100, a
  // closed height of 24 and a font height of 17, that is (100 - 24) / 19 = 4 rows. The two lower
  // bounds of 1 prevent a division by zero and an empty list.
  combo_->setMaxVisibleItems(std::max(1, (definition_.rect.height - closedHeight) / itemHeight));
  connect(combo_, &QComboBox::currentIndexChanged, this, [this](int index) {
    if (isProgramChange_) return;
    // Qt has put the chosen entry into the field by now. Recording the entry's bytes together with
    // the shown text lets GetText return the exact bytes until the user edits the field.
    if (index >= 0 && line_ != nullptr) {
      bytes_ = FromBytes(combo_->itemData(index, ItemBytesRole).toByteArray());
      shownForm_ = line_->text();
    }
    Notify(CBN_SELCHANGE);
  });
}

void QtControlPeer::MakeStatic(QWidget* parent) {
  label_ = new QLabel(parent);
  widget_ = label_;
  label_->setFocusPolicy(Qt::NoFocus);
  bytes_ = definition_.text;
  const std::uint32_t kind = definition_.style & StaticTypeMask;
  // For an icon the template's text names the resource. When none is found the label stays empty.
  if (kind == SS_ICON) {
    type_ = Type::Icon;
    const Icon icon = LoadIcon(definition_.text);
    if (icon) label_->setPixmap(IconPixmap(*icon.resource));
    label_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return;
  }
  type_ = Type::Static;
  // Plain text keeps Qt from reading markup in a text that contains tags.
  label_->setTextFormat(Qt::PlainText);
  label_->setWordWrap(true);
  label_->setText(QString::fromUtf8(ToBytes(definition_.text)));
  Qt::Alignment alignment = Qt::AlignLeft;
  if (kind == SS_CENTER) alignment = Qt::AlignHCenter;
  if (kind == SS_RIGHT) alignment = Qt::AlignRight;
  label_->setAlignment(alignment | Qt::AlignTop);
}

QWidget* QtControlPeer::FocusWidget() const { return widget_; }

bool QtControlPeer::IsAutoRadio() const {
  return type_ == Type::RadioButton && (definition_.style & ButtonTypeMask) == BS_AUTORADIOBUTTON;
}

bool QtControlPeer::IsDefaultPushButton() const {
  return type_ == Type::PushButton && (definition_.style & ButtonTypeMask) == BS_DEFPUSHBUTTON;
}

bool QtControlPeer::IsReadOnly() const {
  if (line_ != nullptr) return line_->isReadOnly();
  if (text_ != nullptr) return text_->isReadOnly();
  return false;
}

bool QtControlPeer::CanTakeFocus() const {
  if (type_ == Type::Static || type_ == Type::Icon || type_ == Type::GroupBox) return false;
  // isHidden is true only for a control that was itself hidden. isVisible would also be false
  // while the window is not yet shown, and no control could then be picked for the first focus.
  return widget_->isEnabled() && !widget_->isHidden();
}

bool QtControlPeer::WantsArrows() const {
  return type_ == Type::Edit || type_ == Type::ListBox || type_ == Type::ComboBox;
}

// Binding null clears both pointers, since the cast of null is null. checkObject_ is also null for
// any object that is not a CheckBox, and the toggled handler tests for that.
void QtControlPeer::Bind(WindowObject* object) {
  object_ = object;
  checkObject_ = dynamic_cast<CheckBox*>(object);
  if (object_ != nullptr) ApplyBoundResponses();
}

void QtControlPeer::ApplyBoundResponses() {
  if (object_->HasMessageResponse(WM_SETFOCUS)) {
    // The standard focus processing is what shows the caret and the
    // highlighted selection; without it neither shows.
    QPalette palette = widget_->palette();
    // The selection stays in place but is painted in the field's ordinary colours, so it cannot be
    // seen.
    for (auto group : {QPalette::Active, QPalette::Inactive}) {
      palette.setColor(group, QPalette::Highlight, palette.color(group, QPalette::Base));
      palette.setColor(group, QPalette::HighlightedText, palette.color(group, QPalette::Text));
    }
    widget_->setPalette(palette);
    if (text_ != nullptr) text_->setCursorWidth(0);
    if (line_ != nullptr) line_->setCursor(Qt::ArrowCursor);
  }
  if (object_->HasMessageResponse(WM_SETCURSOR)) {
    // The pointer keeps the window's arrow over the control.
    widget_->setCursor(Qt::ArrowCursor);
    // The viewport has had a cursor of its own since MakeEdit, which would win over the one set on
    // the widget.
    if (text_ != nullptr) text_->viewport()->setCursor(Qt::ArrowCursor);
  }
}

void QtControlPeer::Notify(int code) { window_.SendCommand(definition_.id, code, true); }

// Goes through Qt's click(), so the toggled and clicked handlers run just as they do for the
// mouse.
void QtControlPeer::Click() {
  if (button_ != nullptr && button_->isEnabled()) button_->click();
}

// Sees the widget's events before the widget does. Returning true swallows the event; returning
// false lets Qt handle it as usual.
bool QtControlPeer::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::FocusOut:
      // An edit field keeps its selection while another control has the
      // focus; Qt's field would drop it.
      if (watched == FocusWidget() && line_ != nullptr) {
        // Start, length and caret are stored as Qt positions. With nothing selected the start is
        // -1 and the length 0, and only the caret is used on the way back.
        savedSelection_ = {line_->selectionStart(), static_cast<int>(line_->selectedText().size()),
                           line_->cursorPosition()};
      }
      break;
    case QEvent::FocusIn:
      if (watched == FocusWidget()) {
        if (object_ != nullptr) {
          Message message;
          message.number = WM_SETFOCUS;
          // The response may unbind this control, so the pointer is copied and the question asked
          // beforehand; after the delivery neither the object nor object_ is touched.
          WindowObject* object = object_;
          const bool isBound = object->HasMessageResponse(WM_SETFOCUS);
          DeliverMessage(*object, message);
          // A bound response replaces the standard processing.
          if (isBound) return true;
        }
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        // Focus arriving by Tab or Backtab is left to Qt, which selects the whole text of the
        // field.
        if (line_ != nullptr && savedSelection_ && reason != Qt::TabFocusReason &&
            reason != Qt::BacktabFocusReason) {
          const SavedSelection saved = *savedSelection_;
          savedSelection_.reset();
          // Qt's own focus processing runs first, as it could disturb a selection restored
          // earlier. Calling event() directly bypasses the event filters, so this does not
          // recurse, and returning true below keeps the event from being handled twice.
          watched->event(event);
          if (saved.length > 0) {
            // The caret stays at the end where the selection was made.
            const bool caretAtStart = saved.caret == saved.start;
            // A negative length makes Qt leave the caret at the start. A selection dragged back
            // from 6 to 2 was saved as start 2, length 4, caret 2 and becomes setSelection(6, -4);
            // dragged forward it is setSelection(2, 4).
            line_->setSelection(caretAtStart ? saved.start + saved.length : saved.start,
                                caretAtStart ? -saved.length : saved.length);
          } else {
            line_->setCursorPosition(saved.caret);
          }
          return true;
        }
      }
      break;
    case QEvent::Enter:
      if (object_ != nullptr && (watched == widget_)) {
        Message message;
        message.number = WM_SETCURSOR;
        DeliverMessage(*object_, message);
      }
      break;
    case QEvent::KeyPress:
      // QPlainTextEdit takes no validator, so the byte limit for typing in a multi-line field is
      // kept here.
      if (watched == text_ && !text_->isReadOnly() && limit_ > 0) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const QByteArray typed = key->text().toUtf8();
        // Keys without text, such as the arrows, and control characters such as Backspace (0x08)
        // pass, so they still work in a full field.
        if (!typed.isEmpty() && static_cast<unsigned char>(typed[0]) >= 0x20) {
          const QTextCursor cursor = text_->textCursor();
          const qsizetype selected = cursor.selectedText().toUtf8().size();
          const qsizetype now = static_cast<qsizetype>(GetText().size());
          // Typing replaces the selection, so its bytes are freed first. With a limit of 10 and 10
          // bytes present, "é" (2 bytes) is swallowed; with 3 ASCII letters selected, 10 - 3 + 2 =
          // 9 and it goes in.
          if (now - selected + typed.size() > limit_) return true;
        }
      }
      break;
    default:
      break;
  }
  return false;
}

// Invalid UTF-8 turns into replacement characters here, so the way back from the shown form can
// lose bytes. That is why the original bytes are kept beside it.
QString QtControlPeer::DisplayForm(std::string_view bytes) const {
  QString shown = QString::fromUtf8(ToBytes(bytes));
  if (text_ != nullptr) shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  return shown;
}

QString QtControlPeer::ShownText() const {
  if (text_ != nullptr) return text_->toPlainText();
  if (line_ != nullptr) return line_->text();
  return {};
}

// Puts the program's text into the field and remembers the pair: bytes_ as given and shownForm_ as
// displayed. While the field still shows shownForm_, GetText answers with bytes_.
void QtControlPeer::SetFieldBytes(const std::string& bytes) {
  // What the program sets replaces a selection kept from an earlier focus.
  savedSelection_.reset();
  isProgramChange_ = true;
  bytes_ = bytes;
  if (text_ != nullptr) {
    text_->setPlainText(DisplayForm(bytes));
  } else if (line_ != nullptr) {
    line_->setText(DisplayForm(bytes));
  }
  // Read back from the widget instead of taken from DisplayForm, because the widget may alter or
  // shorten what it is given, and GetText compares with what the widget reports.
  shownForm_ = ShownText();
  isProgramChange_ = false;
}

// The program's offsets count UTF-8 bytes, Qt's positions UTF-16 units: "é" is two of the first
// and one of the second. The last argument marks a multi-line field, where CR LF is shown as a
// single line break.
int QtControlPeer::ByteToPosition(const std::string& bytes, int byteOffset) const {
  return ShownPosition(bytes, byteOffset, text_ != nullptr);
}

int QtControlPeer::PositionToByte(const std::string& bytes, int position) const {
  return ByteOffsetOfPosition(bytes, position, text_ != nullptr);
}

// Answers the validator for a single-line field or a combo's field. The new text must keep to the
// byte limit and, unless the style lets the field scroll sideways, to the visible width.
bool QtControlPeer::TextFits(const QString& text) const {
  if (line_ == nullptr) return true;
  // The validator runs with the new text already in the field: compare with
  // the text it held before.
  const QString& current = acceptedText_;
  const qsizetype bytes = text.toUtf8().size();
  // A text the program put in may exceed the field; shortening it is allowed.
  const bool isShorter = bytes <= current.toUtf8().size();
  // With a limit of 5 and 8 bytes set by the program, deleting down to 7 is allowed though 7 is
  // still over the limit; typing a ninth byte is refused.
  if (limit_ > 0 && bytes > limit_ && !isShorter) return false;
  const bool scrolls = (type_ == Type::ComboBox) ? (definition_.style & CBS_AUTOHSCROLL) != 0
                                                 : (definition_.style & ES_AUTOHSCROLL) != 0;
  if (scrolls) return true;
  QStyleOptionFrame option;
  option.initFrom(line_);
  option.rect = line_->rect();
  option.lineWidth =
      line_->hasFrame() ? line_->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, line_) : 0;
  option.midLineWidth = 0;
  option.state |= QStyle::State_Sunken;
  // Asks the style for the area inside the frame, with the same kind of option a QLineEdit uses to
  // draw itself.
  QRect contents = line_->style()->subElementRect(QStyle::SE_LineEditContents, &option, line_);
  const QMargins margins = line_->textMargins();
  // QLineEdit keeps two pixels on either side and one for the caret.
  const qreal room = contents.width() - margins.left() - margins.right() - 2 * 2 - 1;
  const QFontMetricsF metrics(line_->font());
  const qreal width = metrics.horizontalAdvance(text);
  // With contents 100 pixels wide and no text margins the room is 100 - 4 - 1 = 95, so a text 95
  // pixels wide still fits.
  if (width <= room) return true;
  // Fewer bytes are not enough: replacing "iii" by "WWW" keeps the byte count but widens the text,
  // so it is refused when it overflows.
  return isShorter && width <= metrics.horizontalAdvance(current);
}

void QtControlPeer::SetText(std::string_view text) {
  const std::string bytes(text);
  if (line_ != nullptr || text_ != nullptr) {
    SetFieldBytes(bytes);
    return;
  }
  bytes_ = bytes;
  const QString shown = QString::fromUtf8(ToBytes(text));
  if (button_ != nullptr) button_->setText(shown);
  if (auto* group = qobject_cast<QGroupBox*>(widget_)) group->setTitle(shown);
  // An icon keeps its picture, since setting a text on a QLabel would replace the pixmap; only
  // bytes_ changes for it.
  if (label_ != nullptr && type_ == Type::Static) label_->setText(shown);
}

std::string QtControlPeer::GetText() const {
  if (line_ == nullptr && text_ == nullptr) return bytes_;
  const QString shown = ShownText();
  // An untouched field returns the program's bytes exactly, even those that cannot be shown. After
  // an edit the text is rebuilt from the shown form.
  if (shown == shownForm_) return bytes_;
  std::string typed = FromBytes(shown.toUtf8());
  if (text_ != nullptr) {
    // Lines end in CR LF in the program's texts.
    std::string withReturns;
    // Reverses the replacement made in DisplayForm: "a\nb" becomes "a\r\nb", 4 bytes instead of 3,
    // and offsets and limits count it so.
    for (char c : typed) {
      if (c == '\n') withReturns += '\r';
      withReturns += c;
    }
    return withReturns;
  }
  return typed;
}

void QtControlPeer::Show(int showCommand) { widget_->setVisible(showCommand != SW_HIDE); }

bool QtControlPeer::IsVisible() const { return widget_->isVisible(); }

void QtControlPeer::SetFocus() {
  QWidget* top = widget_->window();
  // Qt hands the keyboard focus only to a widget in the active window.
  if (!top->isActiveWindow()) top->activateWindow();
  // This reason is not a Tab reason, so the event filter restores the selection saved when the
  // field last lost the focus.
  FocusWidget()->setFocus(Qt::OtherFocusReason);
}

// Unbinds before hiding, so events set off by the hiding find no object to deliver to. The widget
// itself is not deleted here.
void QtControlPeer::Release() {
  Bind(nullptr);
  widget_->hide();
}

void QtControlPeer::SetCheck(int state) {
  // setChecked emits toggled but not clicked: the bound object's record is updated, yet the
  // program gets no BN_CLICKED for its own call.
  if (button_ != nullptr) button_->setChecked(state != BF_UNCHECKED);
}

int QtControlPeer::GetCheck() const {
  return (button_ != nullptr && button_->isChecked()) ? BF_CHECKED : BF_UNCHECKED;
}

// Zero, and any negative value, means no limit. Text already in the field is not cut.
void QtControlPeer::SetTextLimit(int bytes) { limit_ = std::max(0, bytes); }

// Takes byte offsets. A negative start removes the selection, and an end that is negative or past
// the text means its end, so (0, -1) selects everything. The saved selection is dropped first, or
// the next focus would bring it back over this one.
void QtControlPeer::SetSelection(int start, int end) {
  savedSelection_.reset();
  const std::string bytes = GetText();
  const int length = static_cast<int>(bytes.size());
  if (end < 0 || end > length) end = length;
  if (line_ != nullptr) {
    if (start < 0) {
      line_->deselect();
      return;
    }
    start = std::min(start, length);
    const int from = ByteToPosition(bytes, start);
    const int to = ByteToPosition(bytes, end);
    // A start beyond the end gives a negative length, which leaves the caret at the lower side: 4
    // and 1 in an ASCII text become setSelection(4, -3).
    line_->setSelection(from, to - from);
  } else if (text_ != nullptr) {
    QTextCursor cursor = text_->textCursor();
    if (start < 0) {
      cursor.clearSelection();
    } else {
      start = std::min(start, length);
      cursor.setPosition(ByteToPosition(bytes, start));
      cursor.setPosition(ByteToPosition(bytes, end), QTextCursor::KeepAnchor);
    }
    // textCursor() returned a copy, so the change shows only once it is set back.
    text_->setTextCursor(cursor);
  }
}

// Returns byte offsets with the lower one first, so the side the caret is on is lost. With nothing
// selected both are the caret's offset.
std::pair<int, int> QtControlPeer::GetSelection() const {
  const std::string bytes = GetText();
  int from = 0;
  int to = 0;
  if (line_ != nullptr) {
    if (line_->hasSelectedText()) {
      from = line_->selectionStart();
      to = from + static_cast<int>(line_->selectedText().size());
    } else {
      from = to = line_->cursorPosition();
    }
  } else if (text_ != nullptr) {
    const QTextCursor cursor = text_->textCursor();
    from = cursor.selectionStart();
    to = cursor.selectionEnd();
  } else {
    return {0, 0};
  }
  return {PositionToByte(bytes, from), PositionToByte(bytes, to)};
}

// Builds the new text from bytes instead of letting Qt insert, so the parts around the selection
// keep their exact bytes.
void QtControlPeer::ReplaceSelection(std::string_view text) {
  if (line_ == nullptr && text_ == nullptr) return;
  const std::string bytes = GetText();
  const auto [start, end] = GetSelection();
  std::size_t room = std::string::npos;
  if (limit_ > 0) {
    const std::size_t kept = bytes.size() - static_cast<std::size_t>(end - start);
    // With a limit of 10 and 9 bytes of which 2 are selected, 7 are kept and 3 may go in. When the
    // kept part alone reaches the limit nothing is inserted, but the selection is still removed.
    room = kept >= static_cast<std::size_t>(limit_) ? 0 : static_cast<std::size_t>(limit_) - kept;
  }
  const std::string_view inserted = CutToRoom(text, room);
  std::string result = bytes.substr(0, static_cast<std::size_t>(start));
  result += inserted;
  result += bytes.substr(static_cast<std::size_t>(end));
  SetFieldBytes(result);
  // Setting the text moves the caret, so it is placed afterwards, right behind the inserted part
  // and counted in the new text.
  const int caret = ByteToPosition(result, start + static_cast<int>(inserted.size()));
  if (line_ != nullptr) {
    line_->setCursorPosition(caret);
  } else {
    QTextCursor cursor = text_->textCursor();
    cursor.setPosition(caret);
    text_->setTextCursor(cursor);
  }
}

std::vector<std::string> QtControlPeer::Entries() const {
  std::vector<std::string> entries;
  const int count = GetCount();
  for (int i = 0; i < count; ++i) entries.push_back(GetString(i).value_or(std::string()));
  return entries;
}

int QtControlPeer::AddString(std::string_view text) {
  const bool isSorted = (type_ == Type::ListBox && (definition_.style & LBS_SORT) != 0) ||
                        (type_ == Type::ComboBox && (definition_.style & CBS_SORT) != 0);
  int index = GetCount();
  if (isSorted) {
    // Finds the first entry that the new text sorts before, so equal texts go behind the ones
    // already there: "ALPHA" added to "Alpha", "beta" gets index 1. This relies on the entries
    // being in order, which InsertString with a given index does not check.
    index = 0;
    while (index < GetCount() && !SortsBefore(text, *GetString(index))) ++index;
  }
  return InsertString(text, index);
}

// A negative index appends, and an index equal to the count is valid too. Adding an entry can move
// a combo's current index and emit its signal, so isProgramChange_ mutes the notice.
int QtControlPeer::InsertString(std::string_view text, int index) {
  const int count = GetCount();
  if (index < 0) index = count;
  if (index > count || (list_ == nullptr && combo_ == nullptr)) return LB_ERR;
  const QString shown = QString::fromUtf8(ToBytes(text));
  isProgramChange_ = true;
  if (list_ != nullptr) {
    auto* item = new QListWidgetItem(shown);
    item->setData(ItemBytesRole, ToBytes(text));
    list_->insertItem(index, item);
  } else {
    // Inserting never changes the edit field or the selection.
    const int selected = combo_->currentIndex();
    const QString field = line_ != nullptr ? line_->text() : QString();
    combo_->insertItem(index, shown, ToBytes(text));
    // Qt selects the first entry put into an empty combo by itself. Undoing that can clear the
    // edit field, which is why the field's text is restored after it.
    if (selected < 0) combo_->setCurrentIndex(-1);
    if (line_ != nullptr) line_->setText(field);
  }
  isProgramChange_ = false;
  return index;
}

int QtControlPeer::DeleteString(int index) {
  if (index < 0 || index >= GetCount()) return LB_ERR;
  isProgramChange_ = true;
  if (list_ != nullptr) {
    // takeItem hands the item over to the caller, so it must be deleted here.
    delete list_->takeItem(index);
  } else {
    // Removing the current entry would make Qt change the edit field, so its text is kept and put
    // back.
    const QString field = line_ != nullptr ? line_->text() : QString();
    combo_->removeItem(index);
    if (line_ != nullptr) line_->setText(field);
  }
  isProgramChange_ = false;
  return GetCount();
}

int QtControlPeer::GetCount() const {
  if (list_ != nullptr) return list_->count();
  if (combo_ != nullptr) return combo_->count();
  return 0;
}

std::optional<std::string> QtControlPeer::GetString(int index) const {
  if (index < 0 || index >= GetCount()) return std::nullopt;
  if (list_ != nullptr) return FromBytes(list_->item(index)->data(ItemBytesRole).toByteArray());
  return FromBytes(combo_->itemData(index, ItemBytesRole).toByteArray());
}

int QtControlPeer::GetSelIndex() const {
  if (list_ != nullptr) {
    // Asks for the selected items, because a list's current row can exist without being selected.
    const QList<QListWidgetItem*> selected = list_->selectedItems();
    return selected.isEmpty() ? LB_ERR : list_->row(selected.front());
  }
  if (combo_ != nullptr) return combo_->currentIndex();
  return LB_ERR;
}

// An index out of range, -1 included, clears the selection and returns LB_ERR. The user's notices
// stay silent for the change.
int QtControlPeer::SetSelIndex(int index) {
  if (list_ == nullptr && combo_ == nullptr) return LB_ERR;
  const bool isValid = index >= 0 && index < GetCount();
  isProgramChange_ = true;
  if (list_ != nullptr) {
    if (isValid) {
      list_->setCurrentRow(index, QItemSelectionModel::ClearAndSelect);
      list_->scrollToItem(list_->item(index));
    } else {
      list_->clearSelection();
    }
  } else if (isValid) {
    combo_->setCurrentIndex(index);
    bytes_ = *GetString(index);
    if (line_ != nullptr) {
      line_->setText(QString::fromUtf8(ToBytes(bytes_)));
      // Pairs the shown text with the entry's bytes, so GetText returns those bytes until the
      // field is edited.
      shownForm_ = line_->text();
    }
  } else {
    combo_->setCurrentIndex(-1);
  }
  isProgramChange_ = false;
  return isValid ? index : LB_ERR;
}

}  // namespace platform

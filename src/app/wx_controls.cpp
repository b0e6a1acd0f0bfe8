// The core's controls on the wx window. Batch mode prints boxes to standard
// error and answers every question with its default, so nothing waits.
#include "app/wx_controls.h"

#include <wx/clipbrd.h>
#include <wx/evtloop.h>
#include <wx/textdlg.h>

#include <cstdio>

#include "app/QuorixFrm.h"
#include "app/gtk_support.h"
#include "app/message_box.h"
#include "app/text_bytes.h"

namespace mv {

int WxListControl::count() const { return static_cast<int>(list_->GetCount()); }

std::string WxListControl::item(int index) const {
  return valid(index) ? fromWx(list_->GetString(static_cast<unsigned>(index))) : std::string();
}

void WxListControl::setItem(int index, const std::string& text) {
  if (valid(index)) list_->SetString(static_cast<unsigned>(index), toWx(text));
}

void WxListControl::insert(int index, const std::string& text) {
  if (index >= 0 && index <= count()) list_->Insert(toWx(text), static_cast<unsigned>(index));
}

void WxListControl::append(const std::string& text) { list_->Append(toWx(text)); }

void WxListControl::remove(int index) {
  if (valid(index)) list_->Delete(static_cast<unsigned>(index));
}

void WxListControl::clear() { list_->Clear(); }

int WxListControl::selection() const { return list_->GetSelection(); }

void WxListControl::select(int index) {
  if (valid(index))
    list_->SetSelection(index);
  else
    list_->SetSelection(wxNOT_FOUND);
}

WxControls::WxControls(QuorixFrm& frame, bool batch)
    : frame_(frame), batch_(batch), script_(frame.WxListBox1), variables_(frame.WxListBox2) {}

void WxControls::setStatus(const std::string& text) { frame_.WxStaticText1->SetLabel(toWx(text)); }

std::string WxControls::status() const { return fromWx(frame_.WxStaticText1->GetLabel()); }

std::string WxControls::editorText() const { return fromWx(frame_.WxMemo1->GetValue()); }

void WxControls::setEditorText(const std::string& text) { frame_.WxMemo1->SetValue(toWx(text)); }

// GTK gives keys only to a focused child, so the frame's focus is the script
// list's: the frame's key handling sees every key not aimed at a text field.
// Deferred, so that it also wins over a control whose click is still in hand.
void WxControls::focusFrame() {
  wxListBox* list = frame_.WxListBox1;
  frame_.CallAfter([list] { list->SetFocus(); });
}

void WxControls::focusEditor() { frame_.WxMemo1->SetFocus(); }

void WxControls::setHelpLine(int line, const std::string& text) {
  if (line < 0 || line >= 5 || (text.empty() && !frame_.helpLinesMade())) return;
  frame_.helpLine(line)->SetLabel(toWx(text));
}

bool WxControls::fastPlay() const { return frame_.WxCheckBox1->GetValue(); }

void WxControls::setLockOnLabel(const std::string& text) { frame_.WxStaticText2->SetLabel(toWx(text)); }

std::string WxControls::speedText() const { return fromWx(frame_.WxEdit1->GetValue()); }

namespace {

// Waits in a nested event loop for a box's answer. Its handlers are bound
// ahead of the dialogs' own, which only know how to end modal loops.
struct BoxWaiter {
  explicit BoxWaiter(wxDialog& dialog) : box(dialog) {}

  wxDialog& box;
  wxGUIEventLoop loop;
  int answer = wxID_CANCEL;

  void finish(int id) {
    answer = id;
    box.Hide();
    if (loop.IsRunning()) loop.ScheduleExit();
  }
  void onButton(wxCommandEvent& e) {
    const int id = e.GetId();
    if (id == wxID_OK && !(box.Validate() && box.TransferDataFromWindow())) return;
    if (id == wxID_OK || id == wxID_CANCEL || id == wxID_YES || id == wxID_NO)
      finish(id);
    else
      e.Skip();
  }
  void onClose(wxCloseEvent&) { finish(wxID_CANCEL); }
};

}  // namespace

int WxControls::showAndWait(wxDialog& box) {
  BoxWaiter waiter(box);
  box.Bind(wxEVT_BUTTON, &BoxWaiter::onButton, &waiter);
  box.Bind(wxEVT_CLOSE_WINDOW, &BoxWaiter::onClose, &waiter);
  openBoxes_.push_back(&box);
  box.Show();
  box.Raise();
  waiter.loop.Run();
  std::erase(openBoxes_, &box);
  box.Unbind(wxEVT_BUTTON, &BoxWaiter::onButton, &waiter);
  box.Unbind(wxEVT_CLOSE_WINDOW, &BoxWaiter::onClose, &waiter);
  return waiter.answer;
}

void WxControls::cancelOpenBoxes() {
  for (wxDialog* box : std::vector<wxDialog*>(openBoxes_)) {
    wxCloseEvent close(wxEVT_CLOSE_WINDOW, box->GetId());
    close.SetEventObject(box);
    box->GetEventHandler()->ProcessEvent(close);
  }
}

void WxControls::errorBox(const std::string& text) {
  ++errorBoxes_;
  if (batch_) {
    const std::string place = errorPlace_ ? errorPlace_() : std::string();
    std::fprintf(stderr, "Error: %s%s%s%s\n", text.c_str(), place.empty() ? "" : " (at ", place.c_str(),
                 place.empty() ? "" : ")");
    return;
  }
  MessageBox box("Error", text, wxOK, wxICON_WARNING);
  showAndWait(box);
}

void WxControls::messageBox(const std::string& caption, const std::string& text) {
  if (batch_) {
    std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
    return;
  }
  MessageBox box(caption, text, wxOK, 0);
  showAndWait(box);
}

void WxControls::warningBox(const std::string& caption, const std::string& text) {
  if (batch_) {
    std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
    return;
  }
  MessageBox box(caption, text, wxOK, wxICON_WARNING);
  showAndWait(box);
}

void WxControls::warn(const std::string& text) {
  if (batch_) std::fprintf(stderr, "Warning: %s\n", text.c_str());
}

bool WxControls::askYesNo(const std::string& caption, const std::string& text) {
  if (batch_) {
    std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
    return false;
  }
  MessageBox box(caption, text, wxYES_NO, wxICON_WARNING);
  return showAndWait(box) == wxID_YES;
}

Answer WxControls::askYesNoCancel(const std::string& caption, const std::string& text) {
  if (batch_) {
    std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
    return Answer::Cancel;
  }
  MessageBox box(caption, text, wxYES_NO | wxCANCEL, wxICON_WARNING);
  const int id = showAndWait(box);
  return id == wxID_YES ? Answer::Yes : id == wxID_NO ? Answer::No : Answer::Cancel;
}

std::optional<std::string> WxControls::askText(TextDialog dialog, const std::string& initial) {
  if (batch_) return std::nullopt;
  wxTextEntryDialog* box = frame_.textEntryDialog(dialog);
  box->SetValue(toWx(initial));
  if (showAndWait(*box) != wxID_OK) return std::nullopt;
  return fromWx(box->GetValue());
}

std::optional<std::string> WxControls::chooseFile(FileDialog dialog) {
  if (batch_) return std::nullopt;
  wxFileDialog* box = frame_.fileDialog(dialog);
  if (box->ShowModal() != wxID_OK) return std::nullopt;
  return std::string(box->GetPath().fn_str());
}

std::string WxControls::readClipboardText() {
  std::string text;
  if (wxTheClipboard->Open()) {
    wxTextDataObject data;
    if (wxTheClipboard->IsSupported(wxDF_UNICODETEXT) && wxTheClipboard->GetData(data))
      text = fromWx(data.GetText());
    wxTheClipboard->Close();
  }
  return text;
}

void WxControls::writeClipboardText(const std::string& text) {
  if (wxTheClipboard->Open()) {
    wxTheClipboard->SetData(new wxTextDataObject(toWx(text)));
    wxTheClipboard->Flush();
    wxTheClipboard->Close();
  }
}

// A timer rather than CallAfter: wx runs posted calls until none is left, so
// a chain that posts its own continuation would never let input or painting in.
void WxControls::requestChainContinuation() {
  if (!chainTimer_) {
    chainTimer_ = std::make_unique<wxTimer>();
    chainTimer_->Bind(wxEVT_TIMER, [this](wxTimerEvent&) { frame_.continueChain(); });
  }
  chainTimer_->StartOnce(1);
}

// A turn of the main loop costs far more than a key event, so it is taken
// when keys go to the window itself or the display has brought input (a
// click on Stop, a key), and otherwise only every few milliseconds, for what
// comes by other ways: a stop signal, an action through the accessibility
// bus. The turn also reads the other events the display sent meanwhile
// (keyboard state changes while typing).
void WxControls::pumpUserInput() {
  constexpr auto kTurnPeriod = std::chrono::milliseconds(25);
  const auto now = std::chrono::steady_clock::now();
  if (now - lastInputTurn_ < kTurnPeriod && !hasKeyboardFocus() && inputWaiting_ && !inputWaiting_()) return;
  lastInputTurn_ = now;
  if (wxEventLoopBase* loop = wxEventLoopBase::GetActive()) loop->YieldFor(wxEVT_CATEGORY_USER_INPUT);
}

bool WxControls::hasKeyboardFocus() const { return applicationHasFocus(); }

}  // namespace mv

// Controls kept in plain vectors and strings: the window as tests and
// benchmarks see it, with scripted answers for boxes and dialogs.
#pragma once

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "interpreter/controls.h"

namespace mv {

class VectorList : public ListControl {
 public:
  std::vector<std::string> items;
  int selected = -1;
  mutable int reads = 0;  // item() calls, for tests that count the work done

  int count() const override { return static_cast<int>(items.size()); }
  std::string item(int index) const override;
  void setItem(int index, const std::string& text) override;
  void insert(int index, const std::string& text) override;
  void append(const std::string& text) override { items.push_back(text); }
  void remove(int index) override;
  void clear() override;
  int selection() const override { return selected; }
  void select(int index) override;

 private:
  bool valid(int index) const { return index >= 0 && index < count(); }
};

class VectorControls : public Controls {
 public:
  VectorList script;
  VectorList variables;
  std::string statusText = "|";
  std::vector<std::string> statusHistory;  // every text the status line showed
  std::string editor;
  bool fastPlayChecked = true;
  std::string lockOnLabel = "Lock on 0,0";
  std::string speed = "1";
  std::string clipboard;
  bool frameFocused = false;
  bool editorFocused = false;
  std::string helpLines[5];
  int continuationRequests = 0;
  // Runs on every pumpUserInput (user input arriving while a step types).
  std::function<void()> onPump;
  bool keyboardFocus = false;

  // Every box shown, as "Error: text" or "caption: text", in order.
  std::vector<std::string> boxes;
  // Scripted answers, taken from the front; when empty: No, Cancel.
  std::deque<bool> yesNoAnswers;
  std::deque<Answer> yesNoCancelAnswers;
  std::deque<std::optional<std::string>> textAnswers;
  std::deque<std::optional<std::string>> fileAnswers;
  // Runs when the editor's text is set, as the text-changed event does.
  std::function<void()> onEditorChanged;
  // Runs when a box is shown (a modal loop would deliver ticks meanwhile).
  std::function<void()> onBox;
  // Runs when a text dialog opens, before it is answered.
  std::function<void()> onTextDialog;

  ListControl& scriptList() override { return script; }
  ListControl& variableList() override { return variables; }
  void setStatus(const std::string& text) override {
    statusText = text;
    statusHistory.push_back(text);
  }
  std::string status() const override { return statusText; }
  std::string editorText() const override { return editor; }
  void setEditorText(const std::string& text) override;
  void focusFrame() override {
    frameFocused = true;
    editorFocused = false;
  }
  void focusEditor() override {
    editorFocused = true;
    frameFocused = false;
  }
  void setHelpLine(int line, const std::string& text) override {
    if (line >= 0 && line < 5) helpLines[line] = text;
  }
  bool fastPlay() const override { return fastPlayChecked; }
  void setLockOnLabel(const std::string& text) override { lockOnLabel = text; }
  std::string speedText() const override { return speed; }
  void errorBox(const std::string& text) override;
  void messageBox(const std::string& caption, const std::string& text) override;
  void warningBox(const std::string& caption, const std::string& text) override { messageBox(caption, text); }
  bool askYesNo(const std::string& caption, const std::string& text) override;
  Answer askYesNoCancel(const std::string& caption, const std::string& text) override;
  std::optional<std::string> askText(TextDialog dialog, const std::string& initial) override;
  std::optional<std::string> chooseFile(FileDialog dialog) override;
  std::string readClipboardText() override { return clipboard; }
  void writeClipboardText(const std::string& text) override { clipboard = text; }
  void requestChainContinuation() override { ++continuationRequests; }
  void pumpUserInput() override {
    if (onPump) onPump();
  }
  bool hasKeyboardFocus() const override { return keyboardFocus; }
};

}  // namespace mv

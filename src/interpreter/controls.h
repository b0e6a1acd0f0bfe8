// The window as the core sees it: the two list boxes and the few other
// controls, boxes and dialogs the interpreter and the editor touch. The app
// implements these with its wx controls; tests use VectorControls.
#pragma once

#include <optional>
#include <string>

namespace mv {

// A single-selection list box. Selecting from the program raises no
// selection event.
class ListControl {
 public:
  virtual ~ListControl() = default;
  virtual int count() const = 0;
  virtual std::string item(int index) const = 0;
  virtual void setItem(int index, const std::string& text) = 0;
  virtual void insert(int index, const std::string& text) = 0;
  virtual void append(const std::string& text) = 0;
  virtual void remove(int index) = 0;
  virtual void clear() = 0;
  // Selected index, -1 when nothing is selected.
  virtual int selection() const = 0;
  // Selects index (-1 clears the selection).
  virtual void select(int index) = 0;
};

enum class FileDialog { Open, Save };
enum class Answer { Yes, No, Cancel };
enum class TextDialog {
  Value,     // WxTextEntryDialog1
  NotFound,  // WxTextEntryDialog2
};

class Controls {
 public:
  virtual ~Controls() = default;

  virtual ListControl& scriptList() = 0;    // WxListBox1
  virtual ListControl& variableList() = 0;  // WxListBox2

  // Status line WxStaticText1.
  virtual void setStatus(const std::string& text) = 0;
  virtual std::string status() const = 0;
  // Step editor WxMemo1. Setting its text raises the text-changed event, so
  // the editor's write-back runs unless canUpdate is false.
  virtual std::string editorText() const = 0;
  virtual void setEditorText(const std::string& text) = 0;
  // Gives the keyboard focus to the frame itself, or to the step editor.
  virtual void focusFrame() = 0;
  virtual void focusEditor() = 0;
  // Help lines WxStaticText4 to WxStaticText8 (line 0 to 4).
  virtual void setHelpLine(int line, const std::string& text) = 0;
  virtual bool fastPlay() const = 0;                         // WxCheckBox1
  virtual void setLockOnLabel(const std::string& text) = 0;  // WxStaticText2
  virtual std::string speedText() const = 0;                 // WxEdit1

  // Modal boxes. errorBox: caption "Error", warning icon, on top.
  virtual void errorBox(const std::string& text) = 0;
  virtual void messageBox(const std::string& caption, const std::string& text) = 0;
  // A box with the given caption and a warning icon.
  virtual void warningBox(const std::string& caption, const std::string& text) = 0;
  virtual bool askYesNo(const std::string& caption, const std::string& text) = 0;
  // A Yes / No / Cancel question; Cancel when the box is closed.
  virtual Answer askYesNoCancel(const std::string& caption, const std::string& text) = 0;
  // Text entry dialog; nullopt when cancelled.
  virtual std::optional<std::string> askText(TextDialog dialog, const std::string& initial) = 0;
  // File dialog; nullopt when not confirmed.
  virtual std::optional<std::string> chooseFile(FileDialog dialog) = 0;

  virtual std::string readClipboardText() = 0;
  virtual void writeClipboardText(const std::string& text) = 0;

  // Asks for Interpreter::continueChain to be called as soon as the event
  // loop has had a turn (a long Fast play chain yields this way).
  virtual void requestChainContinuation() = 0;
  // Lets the window handle the user input that is waiting (keys aimed at our
  // own window, clicks), then returns; CSendKeys runs it after every key
  // event it sends while a step types.
  virtual void pumpUserInput() = 0;
  // Whether the window has the keyboard focus, so that keys a step types
  // go to the window itself.
  virtual bool hasKeyboardFocus() const = 0;
};

}  // namespace mv

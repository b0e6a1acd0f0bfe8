// The chooser's table of templates, hints and help lines, and inserting a
// template at the selection.
#include "script/command_templates.h"

#include <array>
#include <string_view>
#include <vector>

#ifndef MV_VERSION
#define MV_VERSION "0.1.0"
#endif

namespace mv {

namespace {

enum class After {
  Editor,    // the editor is emptied and focused, capture off
  Point,     // mouse_seek on
  Pixel,     // mouse_seek on, waitpixels 0
  PixelBox,  // mouse_seek on, waitpixels 2
  Square,    // waitpixels 2
};

// One chooser entry: the step its template inserts, the hint the status
// line shows (null: it stays as it is), what the insertion arms, and the
// help lines shown when the entry is picked.
struct Entry {
  std::string_view entry;
  std::string_view step;
  const char* hint;
  After after;
  std::array<const char*, 5> help;
};

// In the chooser's order.
const std::array<Entry, 21> kEntries = {{
    {"click",
     "click({DELAY=50}{MOUSE 0 0}{LEFTMOUSEDOWN}{LEFTMOUSEUP})",
     nullptr,
     After::Point,
     {"The Click command will cause", "the mouse to be clicked", "at the specified location", "", ""}},
    {"sendkeys",
     "sendkeys()",
     "",
     After::Editor,
     {"sendkeys simulates keypresses", "for example sendkeys(hello)", "is as if you had typed hello", "",
      ""}},
    {"sendkeysvar",
     "sendkeysvar()",
     "",
     After::Editor,
     {"Sendkeysvar sends the", "value of one of your", "variables as keystrokes", "", ""}},
    {"waitpixel",
     "waitpixel(0,0,c0,0,0)",
     nullptr,
     After::Pixel,
     {"pause running until a", "pixel matches a certain", "colour", "", ""}},
    {"waitpixels",
     "waitpixels(0,0,0,0c0,0,0)",
     nullptr,
     After::PixelBox,
     {"pause running until a box", "of pixels match a picture", "", "", ""}},
    {"var",
     "var()",
     "type the variable name and you can also set it with =value",
     After::Editor,
     {"using var you can create a", "variable that can hold a value", "eg var(mynumber = 7)", "", ""}},
    {"setvar",
     "setvar()",
     "Set a variable to a numeric expression  eg a=1+2*c",
     After::Editor,
     {"setvar sets the value of a", "previously created variable", "eg setvar(mynumber = 3)",
      "or setvar(myvar = myvar+1)", "*=multiply /=divide"}},
    {"settextvar",
     "settextvar()",
     "Set a variable to a text varible eg a=b+c",
     After::Editor,
     {"settextvar sets the value of a", "variable to the value of a", "variable that is text eg.",
      "settextvar(name1 = name2)", ""}},
    {"extract",
     "extract()",
     "extract(variable,beforetext,aftertext)",
     After::Editor,
     {"extract takes a text variable", "and strips off text before and", "after certain text", "", ""}},
    {"label",
     ":()",
     "",
     After::Editor,
     {"Once you have created a", "label you may use the goto", "command to jump to that label", "", ""}},
    {"goto",
     "goto()",
     "",
     After::Editor,
     {"goto will cause execution of", "the script to jump to the label", "you specify", "", ""}},
    {"if",
     "if()",
     "",
     After::Editor,
     {"If will execute all following", "commands until endif is called", "for example if(myvar > 3)", "",
      ""}},
    {"endif",
     ":endif",
     "",
     After::Editor,
     {"once an if command has been used", "if the exprssion was true all", "coomands will be run until endif",
      "", ""}},
    {"settotext",
     "settotext()",
     "Set a variable to some text eg a=hello",
     After::Editor,
     {"sets a variable to a text value", "for example", "settotext(name = james)", "", ""}},
    {"appactivate",
     "sendkeys({appactivate Notepad})",
     "",
     After::Editor,
     {"if you have an application", "running you can use appactivate", "to bring it to the front of",
      "the screen", ""}},
    {"find",
     "find()",
     "find(intovar,pos,searchfor,intext,case sensititve(1 or 0 def=1),(foreward1 back0 def=1))",
     After::Editor,
     {"find will give you the text", "position of specified text", "", "", ""}},
    {"substring",
     "substring()",
     "substring(intovar,fromvar,leftpos,rightpos))",
     After::Editor,
     {"substring is used to to cut a", "string of text down to a", "specific part", "", ""}},
    {"length",
     "length()",
     "length(intovar,checklengthofvar)",
     After::Editor,
     {"length will let you know how", "long a string of text is", "", "", ""}},
    {"delay",
     "delay()",
     "write in how many miliseconds to delay",
     After::Editor,
     {"delay will pause execution for", "the specified number of", "milliseconds", "", ""}},
    {"getdatabase",
     "getdbase()",
     "text lengths,search var,dbase name eg 30,30,a,c:\\mydb.txt",
     After::Editor,
     {"getdatabase will create a ", "database if one does not exist", "or retrive values from one",
      "that does", ""}},
    {"lockon",
     "lockon(x,1)",
     nullptr,
     After::Square,
     {"if you have a problem where a", "window is never in the same place",
      "you can use lockon to search the", "screen for it then all future", "mouse clicks will be offset"}},
}};

}  // namespace

std::vector<std::string_view> chooserEntries() {
  std::vector<std::string_view> names;
  for (const Entry& e : kEntries) names.push_back(e.entry);
  return names;
}

void CommandTemplates::insertTemplate(const std::string& entry, bool keepStatus) {
  ListControl& script = controls_.scriptList();
  // The line the selection goes to afterwards: the new step's, which is
  // never the first line, where ":start" stands.
  int pos = script.selection();
  if (pos <= 0) pos = 1;

  bool armed = false;
  for (const Entry& t : kEntries) {
    if (t.entry != entry) continue;
    editor_.insertAtSelection(std::string(t.step));
    if (t.hint && !keepStatus) controls_.setStatus(t.hint);
    CaptureState& capture = state_.capture;
    switch (t.after) {
      case After::Editor:
        break;
      case After::Point:
        capture.mouse_seek = true;
        break;
      case After::Pixel:
        capture.mouse_seek = true;
        capture.waitpixels = 0;
        break;
      case After::PixelBox:
        capture.mouse_seek = true;
        capture.waitpixels = 2;
        break;
      case After::Square:
        capture.waitpixels = 2;
        break;
    }
    armed = t.after != After::Editor;
    // Insert reaches the capture only through the frame's key handling.
    if (armed) controls_.focusFrame();
    break;
  }

  script.select(pos);
  // A step typed in the editor: the editor starts empty without writing
  // that emptiness back into the new step, and no capture stays armed.
  if (!armed) {
    {
      WriteBackHold hold(state_);
      controls_.setEditorText("");
      controls_.focusEditor();
    }
    state_.capture.mouse_seek = false;
    state_.capture.waitpixels = 0;
  }
}

// Only setvar and lockon have a fifth line; an unknown entry empties all.
void CommandTemplates::showHelp(const std::string& entry) {
  controls_.setHelpLine(4, "");
  for (const Entry& h : kEntries) {
    if (h.entry != entry) continue;
    for (int i = 0; i < 4; ++i) controls_.setHelpLine(i, h.help[i]);
    if (entry == "setvar" || entry == "lockon") controls_.setHelpLine(4, h.help[4]);
    return;
  }
  for (int i = 0; i < 4; ++i) controls_.setHelpLine(i, "");
}

const char kProgramVersion[] = MV_VERSION;

std::string aboutText() {
  return "Macrovane " MV_VERSION
         "\n\nDesktop automation: scripts of clicks, keystrokes, pixel waits and variables, run step by step "
         "against the application in front.\n\n"
         "Documentation: README.md in the Macrovane source folder.";
}

std::string sendkeyCommandsText() {
  static const char* const kLines[] = {
      "Sendky Commands",
      "",
      "{VKEY X} \tSends the VKEY of value X.",
      "Very useful if you don't want to recompile CSendKeys and add new Vkey to the hardcoded special keys "
      "table.",
      "For example, {VKEY 13} is equivalent to VK_RETURN.",
      "",
      "{BEEP X Y} \tBeeps with a frequency of X and a duration of Y milliseconds. ",
      "",
      "{DELAY X} \tDelays sending the next key of X milliseconds. After the delaying the following key, the "
      "subsequent keys will not be further delayed unless there is a default delay value (see DELAY=X).",
      "Example: {DELAY 1000} <-- delays subsequent key stroke for 1 second.",
      "",
      "{DELAY=X} \tSets the default delay value to X milliseconds. This will cause every key to be delayed X "
      "ms.",
      "If a value is already set and you specify {DELAY Y} you will have your following key delay Y ms but "
      "the "
      "subsequent keys will be delayed X ms.",
      "Example: {DELAY=1000} <-- all subsequent keys will be delayed for 1 second.",
      "",
      "{APPACTIVATE WindowTitle} \tActivates an application using is WindowTitle.",
      "Very useful if you want to send different keys to different applications.",
      "",
      "Use these keys for pressing keys at the same time",
      "for example %F is the same as pressing Alt and F at the same time",
      "WINKEY \t@",
      "SHIFT \t+",
      "CTRL \t^",
      "ALT \t%",
      "",
      "Use ~ to send a variable for example if you have varible alpha which equals the text hello you can "
      "type "
      "~alpha~ and it will send the text hello",
  };
  std::string text;
  for (const char* line : kLines) {
    if (!text.empty()) text += '\n';
    text += line;
  }
  return text + "\n\n";
}

std::string sendkeyTableText() {
  struct Row {
    std::string left, right;
  };
  std::vector<Row> rows = {
      {"BACKSPACE", "{BACKSPACE}, {BS}, or {BKSP}"},
      {"BREAK", "{BREAK}"},
      {"CAPS LOCK", "{CAPSLOCK}"},
      {"DEL or DELETE", "{DELETE} or {DEL}"},
      {"DOWN ARROW", "{DOWN}"},
      {"END", "{END}"},
      {"ENTER", "{ENTER} or ~"},
      {"ESC", "{ESC}"},
      {"HELP", "{HELP}"},
      {"HOME", "{HOME}"},
      {"INS or INSERT", "{INS}"},
      {"LEFT ARROW", "{LEFT}"},
      {"NUM LOCK", "{NUMLOCK}"},
      {"PAGE DOWN", "{PGDN}"},
      {"PAGE UP", "{PGUP}"},
      {"PRINT SCREEN", "{PRTSC} (reserved for future use)"},
      {"RIGHT ARROW", "{RIGHT}"},
      {"SCROLL LOCK", "{SCROLL}"},
      {"TAB", "{TAB}"},
      {"UP ARROW", "{UP}"},
  };
  for (int f = 1; f <= 16; ++f) rows.push_back({"F" + std::to_string(f), "{F" + std::to_string(f) + "}"});
  const std::vector<Row> keypad = {{"Keypad add", "{ADD}"},
                                   {"Keypad subtract", "{SUBTRACT}"},
                                   {"Keypad multiply", "{MULTIPLY}"},
                                   {"Keypad divide", "{DIVIDE}"}};
  const std::vector<Row> symbols = {{"+", "{PLUS}"},
                                    {"@", "{AT}"},
                                    {"APPS", "{APPS}"},
                                    {"^", "{CARET}"},
                                    {"~", "{TILDE}"},
                                    {"{ }", "{LEFTBRACE} {RIGHTBRACE}"},
                                    {"( )", "{LEFTPAREN} {RIGHTPAREN}"},
                                    {"Left/Right WINKEY", "{LWIN} {RWIN}"},
                                    {"WINKEY", "{WIN} equivalent to {LWIN}"}};
  std::string text = "Sendkey Table\n";
  auto add = [&text](const Row& r) { text += "\n" + r.left + " \t" + r.right; };
  for (const Row& r : rows) add(r);
  for (const Row& r : keypad) add(r);
  text += "\n";
  for (const Row& r : symbols) add(r);
  return text;
}

}  // namespace mv

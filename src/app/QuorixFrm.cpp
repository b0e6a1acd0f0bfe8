// The main window: controls, menus, dialogs and timer as the window layout
// fixes them, and the event table. Handlers stay thin: the work is the core's.
#include "app/QuorixFrm.h"

#include <wx/app.h>

#include <initializer_list>

#include "app/app_core.h"
#include "app/gtk_support.h"
#include "app/text_bytes.h"
#include "script/command_templates.h"

namespace {

enum {
  ID_WXMENU_OPEN = 1004,
  ID_WXMENU_SAVE = 1005,
  ID_WXMENU_EXIT = 1007,
  ID_WXTIMER1 = 1017,
  ID_WXPANEL1 = 1019,
  ID_WXBUTTON1 = 1020,
  ID_WXBUTTON2 = 1023,
  ID_WXBUTTON3 = 1024,
  ID_WXBUTTON4 = 1025,
  ID_WXBUTTON5 = 1026,
  ID_WXBUTTON6 = 1027,
  ID_WXBUTTON7 = 1028,
  ID_WXLISTBOX1 = 1029,
  ID_WXSTATICBOX1 = 1031,
  ID_WXSTATICTEXT1 = 1032,
  ID_WXMEMO1 = 1033,
  ID_WXMENU_ABOUT = 1035,
  ID_WXBUTTON8 = 1036,
  ID_WXBUTTON9 = 1037,
  ID_WXBUTTON10 = 1038,
  ID_WXBUTTON11 = 1039,
  ID_WXBUTTON12 = 1040,
  ID_WXBUTTON13 = 1041,
  ID_WXBUTTON14 = 1042,
  ID_WXBUTTON15 = 1043,
  ID_WXBUTTON16 = 1044,
  ID_WXLISTBOX2 = 1045,
  ID_WXBUTTON17 = 1047,
  ID_WXBUTTON18 = 1048,
  ID_WXBUTTON19 = 1049,
  ID_WXBUTTON20 = 1050,
  ID_WXBUTTON21 = 1051,
  ID_WXBUTTON22 = 1052,
  ID_WXMENU_SENDKEY_COMMANDS = 1053,
  ID_WXMENU_SENDKEY_TABLE = 1054,
  ID_WXBUTTON23 = 1055,
  ID_WXBUTTON24 = 1056,
  ID_WXBUTTON25 = 1057,
  ID_WXCHECKBOX1 = 1058,
  ID_WXBUTTON26 = 1059,
  ID_WXBUTTON27 = 1060,
  ID_WXSTATICTEXT2 = 1061,
  ID_WXBUTTON28 = 1062,
  ID_WXBUTTON29 = 1063,
  ID_WXBUTTON30 = 1064,
  ID_WXBUTTON31 = 1065,
  ID_WXEDIT1 = 1066,
  ID_WXCHOICE1 = 1068,
  ID_WXCHECKBOX2 = 1069,
  ID_WXSTATICBOX2 = 1071,
  ID_WXCHECKBOX3 = 1073,
  ID_WXCHECKBOX4 = 1074,
  ID_WXCHECKBOX5 = 1075,
  ID_WXSTATICTEXT3 = 1076,
  ID_WXSTATICTEXT4 = 1077,
  ID_WXSTATICTEXT5 = 1078,
  ID_WXSTATICTEXT6 = 1079,
  ID_WXSTATICTEXT7 = 1080,
  ID_WXSTATICTEXT8 = 1081,
  ID_WXMENU_NEW = 5105,
};

// Tahoma where the desktop has it, else the closest face of similar width.
// Pango picks the first family of the list that is installed, without the
// cost of listing every font.
const char kUiFaces[] = "Tahoma,Liberation Sans,Arial,DejaVu Sans Condensed,DejaVu Sans";
constexpr int kUiPoints = 8;
const wxSize kOuterSize(710, 330);

// Tab goes through `windows` in the order given.
void tabInOrder(std::initializer_list<wxWindow*> windows) {
  for (auto it = windows.begin(); it + 1 != windows.end(); ++it) it[1]->MoveAfterInTabOrder(it[0]);
}

}  // namespace

// clang-format off
BEGIN_EVENT_TABLE(QuorixFrm, wxFrame)
  EVT_CLOSE(QuorixFrm::OnClose)
  EVT_KEY_DOWN(QuorixFrm::QuorixFrmKeyDown)
  EVT_CHAR_HOOK(QuorixFrm::OnCharHook)
  EVT_MENU(ID_WXMENU_OPEN, QuorixFrm::Mnuopen1004Click)
  EVT_MENU(ID_WXMENU_SAVE, QuorixFrm::Mnusave1005Click)
  EVT_MENU(ID_WXMENU_NEW, QuorixFrm::WxstaticClick)
  EVT_MENU(ID_WXMENU_EXIT, QuorixFrm::Mnuexit1007Click)
  EVT_MENU(ID_WXMENU_ABOUT, QuorixFrm::Mnuabout1035Click)
  EVT_MENU(ID_WXMENU_SENDKEY_COMMANDS, QuorixFrm::Mnusubmenuitem81053Click)
  EVT_MENU(ID_WXMENU_SENDKEY_TABLE, QuorixFrm::Mnusubmenuitem91054Click)
  EVT_TIMER(ID_WXTIMER1, QuorixFrm::WxTimer1Timer)
  EVT_CHECKBOX(ID_WXCHECKBOX5, QuorixFrm::WxCheckBox5Click)
  EVT_CHECKBOX(ID_WXCHECKBOX4, QuorixFrm::WxCheckBox4Click)
  EVT_CHECKBOX(ID_WXCHECKBOX3, QuorixFrm::WxCheckBox3Click)
  EVT_CHECKBOX(ID_WXCHECKBOX2, QuorixFrm::WxCheckBox2Click)
  EVT_CHOICE(ID_WXCHOICE1, QuorixFrm::WxChoice1Selected)
  EVT_UPDATE_UI(ID_WXCHOICE1, QuorixFrm::WxChoice1UpdateUI)
  EVT_BUTTON(ID_WXBUTTON31, QuorixFrm::WxButton31Click)
  EVT_BUTTON(ID_WXBUTTON30, QuorixFrm::WxButton30Click)
  EVT_BUTTON(ID_WXBUTTON29, QuorixFrm::WxButton29Click)
  EVT_BUTTON(ID_WXBUTTON28, QuorixFrm::WxButton28Click)
  EVT_BUTTON(ID_WXBUTTON27, QuorixFrm::WxButton27Click)
  EVT_BUTTON(ID_WXBUTTON26, QuorixFrm::WxButton26Click)
  EVT_CHECKBOX(ID_WXCHECKBOX1, QuorixFrm::WxCheckBox1Click)
  EVT_BUTTON(ID_WXBUTTON25, QuorixFrm::WxButton25Click)
  EVT_BUTTON(ID_WXBUTTON24, QuorixFrm::WxButton24Click)
  EVT_BUTTON(ID_WXBUTTON23, QuorixFrm::WxButton23Click)
  EVT_BUTTON(ID_WXBUTTON22, QuorixFrm::WxButton22Click)
  EVT_BUTTON(ID_WXBUTTON21, QuorixFrm::WxButton21Click)
  EVT_BUTTON(ID_WXBUTTON20, QuorixFrm::WxButton20Click)
  EVT_BUTTON(ID_WXBUTTON19, QuorixFrm::WxButton19Click)
  EVT_BUTTON(ID_WXBUTTON18, QuorixFrm::WxButton18Click)
  EVT_BUTTON(ID_WXBUTTON17, QuorixFrm::WxButton17Click)
  EVT_BUTTON(ID_WXBUTTON16, QuorixFrm::WxButton16Click)
  EVT_BUTTON(ID_WXBUTTON15, QuorixFrm::WxButton15Click)
  EVT_BUTTON(ID_WXBUTTON14, QuorixFrm::WxButton14Click)
  EVT_BUTTON(ID_WXBUTTON13, QuorixFrm::WxButton13Click)
  EVT_BUTTON(ID_WXBUTTON12, QuorixFrm::WxButton12Click)
  EVT_BUTTON(ID_WXBUTTON11, QuorixFrm::WxButton11Click)
  EVT_BUTTON(ID_WXBUTTON10, QuorixFrm::WxButton10Click)
  EVT_BUTTON(ID_WXBUTTON9, QuorixFrm::WxButton9Click)
  EVT_BUTTON(ID_WXBUTTON8, QuorixFrm::WxButton8Click)
  EVT_TEXT(ID_WXMEMO1, QuorixFrm::WxMemo1Updated)
  EVT_LISTBOX(ID_WXLISTBOX1, QuorixFrm::WxListBox1Selected)
  EVT_BUTTON(ID_WXBUTTON7, QuorixFrm::WxButton7Click)
  EVT_BUTTON(ID_WXBUTTON6, QuorixFrm::WxButton6Click)
  EVT_BUTTON(ID_WXBUTTON5, QuorixFrm::WxButton5Click)
  EVT_BUTTON(ID_WXBUTTON4, QuorixFrm::WxButton4Click)
  EVT_BUTTON(ID_WXBUTTON3, QuorixFrm::WxButton3Click)
  EVT_BUTTON(ID_WXBUTTON2, QuorixFrm::WxButton2Click)
  EVT_BUTTON(ID_WXBUTTON1, QuorixFrm::WxButton1Click)
END_EVENT_TABLE()
// clang-format on

QuorixFrm::QuorixFrm(wxWindow* parent, void* /*threadParameter*/, wxWindowID id, const wxString& title,
                     const wxPoint& pos, const wxSize& size, long style)
    : wxFrame(parent, id, title, pos, size, style, "frame") {
  CreateGUIControls();
  // Shown at once, not only once the window manager has said how large its
  // frame is: wx would then show a window realised at one pixel, which lays
  // the menu bar out narrower than it can be. The outer size and the centring
  // are put back when the frame becomes known.
  m_deferShow = false;
  Bind(wxEVT_SIZE, &QuorixFrm::onFrameKnown, this);
  // GTK's own frame is laid out after the window's last size event.
  layoutWatch_ = mv::afterEachLayout(GetHandle(), [this] { placeInFrame(); });
}

// A window manager that adds a frame keeps our client size and places the
// window as it likes: once, the outer size becomes the window's again,
// centred. Where GTK draws the frame itself (GNOME), its shadows lie outside
// the frame the desktop shows, and wx counts them in: they come on top.
void QuorixFrm::onFrameKnown(wxSizeEvent& event) {
  event.Skip();
  placeInFrame();
}

void QuorixFrm::placeInFrame() {
  if (placedInFrame_) return;
  const mv::FrameMargins margins = mv::clientDecorationMargins(GetHandle());
  const wxSize outer = kOuterSize + wxSize(margins.left + margins.right, margins.top + margins.bottom);
  if (GetSize() == outer) return;
  placedInFrame_ = true;
  CallAfter([this, outer] {
    SetSize(outer);
    Center();
  });
}

wxButton* QuorixFrm::button(wxWindowID id, const wxString& label, int x, int y, int w, int h,
                            const wxString& name) {
  return new wxButton(WxPanel1, id, label, wxPoint(x, y), wxSize(w, h), 0, wxDefaultValidator, name);
}

wxCheckBox* QuorixFrm::checkBox(wxWindowID id, const wxString& label, int x, int y, int w, int h, bool shown,
                                bool checked, const wxString& name) {
  auto* c = new wxCheckBox(WxPanel1, id, label, wxPoint(x, y), wxSize(w, h), 0, wxDefaultValidator, name);
  c->Show(shown);
  c->SetValue(checked);
  return c;
}

wxStaticText* QuorixFrm::staticText(wxWindowID id, const wxString& label, int x, int y,
                                    const wxString& name) {
  // Sized once it stands in the window, in the window's font: sized as it is
  // made, it would be measured in the desktop's face, which loads that face.
  auto* t = new wxStaticText(WxPanel1, id, label, wxPoint(x, y), wxDefaultSize, wxST_NO_AUTORESIZE, name);
  t->SetWindowStyleFlag(t->GetWindowStyleFlag() & ~wxST_NO_AUTORESIZE);
  return t;
}

void QuorixFrm::CreateGUIControls() {
  mv::useWindowStyle(GetHandle(), kUiFaces, kUiPoints);
  WxPanel1 = new wxPanel(this, ID_WXPANEL1, wxPoint(0, 0), wxSize(702, 296), wxTAB_TRAVERSAL | wxNO_BORDER);
  createSpeedField();
  createRunControls();
  createScriptArea();
  createVariableArea();
  createTemplateControls();
  createMacroControls();
  orderTabsAsTheForm();
  createMenus();

  // Started once the core is attached.
  WxTimer1 = new wxTimer();
  WxTimer1->SetOwner(this, ID_WXTIMER1);

  SetTitle("Macrovane");
  mv::drawOwnTitleBarOnWayland(GetHandle(), "Macrovane");
  SetIcon(wxNullIcon);
  SetSize(8, 8, kOuterSize.x, kOuterSize.y);
  Center();
}

// Run, Run from, Stop, Fast play, the Info Bar and the lock-on label.
void QuorixFrm::createRunControls() {
  WxButton1 = button(ID_WXBUTTON1, "Run", 5, 15, 55, 25, "WxButton1");
  WxButton2 = button(ID_WXBUTTON2, "Stop", 118, 15, 61, 25, "WxButton2");
  WxButton7 = button(ID_WXBUTTON7, "Run from", 59, 15, 60, 25, "WxButton7");
  WxCheckBox1 = checkBox(ID_WXCHECKBOX1, "Fast play", 3, 39, 65, 17, true, true, "WxCheckBox1");
  WxStaticBox1 = new wxStaticBox(WxPanel1, ID_WXSTATICBOX1, "Info Bar", wxPoint(181, 15), wxSize(291, 40));
  WxStaticText1 = staticText(ID_WXSTATICTEXT1, "|", 187, 30, "WxStaticText1");
  WxStaticText2 = staticText(ID_WXSTATICTEXT2, "Lock on 0,0", 118, 42, "WxStaticText2");
}

// The script list, its editing buttons and the step editor.
void QuorixFrm::createScriptArea() {
  WxListBox1 =
      new wxListBox(WxPanel1, ID_WXLISTBOX1, wxPoint(151, 60), wxSize(330, 164), 0, nullptr, wxLB_SINGLE);
  mv::useFixedRowHeight(WxListBox1->m_treeview);
  WxListBox1->Append(":start");
  WxListBox1->Append(":end");
  WxListBox1->Bind(wxEVT_LEFT_DOWN, &QuorixFrm::onScriptListClick, this);

  WxMemo1 = new wxTextCtrl(WxPanel1, ID_WXMEMO1, wxEmptyString, wxPoint(488, 7), wxSize(206, 49),
                           wxTE_MULTILINE, wxDefaultValidator, "WxMemo1");
  // Empty, its insertion point is at the end already; putting it there would
  // lay its text out before it has the window's font.
  WxMemo1->SetFocus();

  WxButton6 = button(ID_WXBUTTON6, "Delete", 407, 226, 74, 25, "WxButton6");
  WxButton8 = button(ID_WXBUTTON8, "/\\", 120, 60, 27, 25, "WxButton8");
  WxButton9 = button(ID_WXBUTTON9, "\\/", 120, 226, 27, 25, "WxButton9");
  mv::spaceOutLabel(WxButton8->GetHandle());
  mv::spaceOutLabel(WxButton9->GetHandle());
}

// The variable list. The form's hidden memo beside the editor is not made:
// nothing shows it, and the clipboard is written without it.
void QuorixFrm::createVariableArea() {
  WxListBox2 =
      new wxListBox(WxPanel1, ID_WXLISTBOX2, wxPoint(488, 60), wxSize(207, 168), 0, nullptr, wxLB_SINGLE);
  WxListBox2->Append("clipboard=\"contains clipboard data\"");
}

// "Insert Command" with its chooser. The form's hidden buttons (one per
// template, and Playback) are never shown and so never pressed: their
// handlers stay bound by id, but no widget is made for them, which would
// cost start-up time and memory for nothing a user can reach.
void QuorixFrm::createTemplateControls() {
  WxButton31 = button(ID_WXBUTTON31, "Insert Command", 2, 71, 89, 25, "WxButton31");

  wxArrayString choices;
  for (std::string_view entry : mv::chooserEntries()) choices.Add(wxString(entry.data(), entry.size()));
  WxChoice1 = new wxChoice(WxPanel1, ID_WXCHOICE1, wxPoint(3, 96), wxSize(145, 21), choices, 0,
                           wxDefaultValidator, "WxChoice1");
  WxChoice1->SetSelection(wxNOT_FOUND);
  mv::measureShownEntryOnly(WxChoice1->GetHandle());
}

// The macro speed field, made first of all: a text field lays its text out as
// it is made, in the window's font only while that is every widget's, and
// making it so costs the less the fewer widgets there are to restyle.
void QuorixFrm::createSpeedField() {
  const mv::CreationFont creationFont(kUiFaces, kUiPoints);
  WxEdit1 = new wxTextCtrl(WxPanel1, ID_WXEDIT1, "1", wxPoint(627, 232), wxSize(65, 19), 0,
                           wxDefaultValidator, "WxEdit1");
}

// Recording, playback and "Show Macro options".
void QuorixFrm::createMacroControls() {
  WxButton29 = button(ID_WXBUTTON29, "Start/Stop record Macro", 153, 226, 126, 25, "WxButton29");
  WxStaticText3 = staticText(ID_WXSTATICTEXT3, "Macro Play Speed", 520, 233, "WxStaticText3");
  WxCheckBox2 = checkBox(ID_WXCHECKBOX2, "Show Macro options", 3, 54, 115, 17, true, false, "WxCheckBox2");
}

// The controls are made in groups, the speed field first; Tab still goes
// through them in the form's order.
void QuorixFrm::orderTabsAsTheForm() {
  tabInOrder({WxButton1, WxButton2, WxButton6, WxButton7, WxListBox1, WxStaticBox1, WxStaticText1, WxMemo1,
              WxButton8, WxButton9, WxListBox2, WxCheckBox1, WxStaticText2, WxButton29, WxButton31, WxEdit1,
              WxChoice1, WxCheckBox2, WxStaticText3});
}

// The macro options panel, hidden until "Show Macro options" is first
// checked and built then, which spares start-up its four controls. Its boxes
// show the recording options as they stand, and follow that check box in
// the tab order as if made with the rest.
void QuorixFrm::createMacroOptions() {
  if (WxStaticBox2) return;
  const mv::RecordingState& recording = core_->state.recording;
  WxStaticBox2 = new wxStaticBox(WxPanel1, ID_WXSTATICBOX2, "Macro options", wxPoint(8, 71), wxSize(455, 77));
  WxStaticBox2->Show(false);
  WxCheckBox3 = checkBox(ID_WXCHECKBOX3, "Only record mouse movement when mouse button is pressed", 11, 85,
                         435, 17, false, recording.onlyRecordMouseMovementWhenClicked, "WxCheckBox3");
  WxCheckBox4 =
      checkBox(ID_WXCHECKBOX4, "Record mouse when there is a change on the screen near the mouse cursor", 11,
               101, 435, 17, false, recording.recordMouseWhenScreenChanges, "WxCheckBox4");
  WxCheckBox5 = checkBox(ID_WXCHECKBOX5, "Fast playback when mouse button is not pressed", 11, 121, 436, 17,
                         false, recording.macroFastWhenNotClicked, "WxCheckBox5");
  tabInOrder({WxCheckBox2, WxStaticBox2, WxCheckBox3, WxCheckBox4, WxCheckBox5});
}

// The five help lines under the chooser, empty until an entry is picked and
// made then: empty, they show nothing, and start-up need not build them.
wxStaticText* QuorixFrm::helpLine(int line) {
  if (!WxStaticText4) {
    WxStaticText4 = staticText(ID_WXSTATICTEXT4, wxEmptyString, 5, 132, "WxStaticText4");
    WxStaticText5 = staticText(ID_WXSTATICTEXT5, wxEmptyString, 5, 148, "WxStaticText5");
    WxStaticText6 = staticText(ID_WXSTATICTEXT6, wxEmptyString, 5, 164, "WxStaticText6");
    WxStaticText7 = staticText(ID_WXSTATICTEXT7, wxEmptyString, 5, 180, "WxStaticText7");
    WxStaticText8 = staticText(ID_WXSTATICTEXT8, wxEmptyString, 5, 196, "WxStaticText8");
  }
  wxStaticText* lines[] = {WxStaticText4, WxStaticText5, WxStaticText6, WxStaticText7, WxStaticText8};
  return lines[line];
}

// The lookup database's two text dialogs and the two file dialogs, built the
// first time they are needed: a file dialog alone costs more start-up time
// and memory than the rest of the window.
wxTextEntryDialog* QuorixFrm::textEntryDialog(mv::TextDialog which) {
  const long entryStyle = wxOK | wxCANCEL | wxCENTRE;
  if (which == mv::TextDialog::Value) {
    if (!WxTextEntryDialog1)
      WxTextEntryDialog1 = new wxTextEntryDialog(
          this,
          "You can use % as a wild card. this will be filled in using the wild cards from the lookup record",
          "Please enter value to be returned for this record", wxEmptyString, entryStyle);
    return WxTextEntryDialog1;
  }
  if (!WxTextEntryDialog2)
    WxTextEntryDialog2 = new wxTextEntryDialog(
        this,
        "This was not found in the database. Click OK to add it. Use % to make a wildcard for any parts that "
        "can "
        "be different values. for example 108 level 3 Wibury can be 108 level % Ruvizev",
        "Not found in database", wxEmptyString, entryStyle);
  return WxTextEntryDialog2;
}

wxFileDialog* QuorixFrm::fileDialog(mv::FileDialog which) {
  wxFileDialog*& dialog = which == mv::FileDialog::Open ? WxOpenFileDialog1 : WxSaveFileDialog1;
  if (!dialog)
    dialog = new wxFileDialog(this, "Choose a file", wxEmptyString, wxEmptyString, "*.txt",
                              which == mv::FileDialog::Open ? wxFD_OPEN : wxFD_SAVE, wxDefaultPosition,
                              wxDefaultSize, "filedlg");
  return dialog;
}

void QuorixFrm::createMenus() {
  WxMenuBar1 = new wxMenuBar();
  auto* fileMenu = new wxMenu();
  fileMenu->Append(ID_WXMENU_OPEN, "&Open\tCtrl+O");
  fileMenu->Append(ID_WXMENU_SAVE, "&Save\tCtrl+S");
  fileMenu->Append(ID_WXMENU_NEW, "New");
  fileMenu->AppendSeparator();
  fileMenu->Append(ID_WXMENU_EXIT, "E&xit");
  WxMenuBar1->Append(fileMenu, "&File");
  auto* helpMenu = new wxMenu();
  helpMenu->Append(ID_WXMENU_ABOUT, "About");
  helpMenu->Append(ID_WXMENU_SENDKEY_COMMANDS, "Sendkey Commands");
  helpMenu->Append(ID_WXMENU_SENDKEY_TABLE, "Sendkey Table");
  WxMenuBar1->Append(helpMenu, "Help");
  SetMenuBar(WxMenuBar1);
}

void QuorixFrm::attach(mv::AppCore& core) {
  core_ = &core;
  WxTimer1->Start(100);
}

QuorixFrm::~QuorixFrm() {
  mv::stopWatchingLayout(GetHandle(), layoutWatch_);
  // The timer is not a child window: stop it before its owner goes.
  WxTimer1->Stop();
  delete WxTimer1;
  core_->controls.cancelChainContinuation();
  // The hidden dialogs are top-level windows too; the program ends with the frame.
  wxTheApp->ExitMainLoop();
}

void QuorixFrm::afterInterpreterTurn() {
  core_->tellSkippedCharacters();
  if (core_->onTurnEnd) core_->onTurnEnd();
}

// A step waiting for a box is let go first; the window closes once the step
// has returned.
void QuorixFrm::OnClose(wxCloseEvent&) {
  if (core_->controls.boxesOpen()) {
    core_->controls.cancelOpenBoxes();
    CallAfter([this] { Close(true); });
    return;
  }
  if (!core_->mayLoseScript()) return;
  core_->playback.endPlayback();
  core_->recordHook.uninstall_record_hook();
  Destroy();
}

// Through the close handler, so a step waiting for a box is let go first.
void QuorixFrm::Mnuexit1007Click(wxCommandEvent&) { Close(true); }

void QuorixFrm::WxTimer1Timer(wxTimerEvent&) {
  core_->interpreter.tick();
  afterInterpreterTurn();
}

void QuorixFrm::continueChain() {
  core_->interpreter.continueChain();
  afterInterpreterTurn();
}

void QuorixFrm::WxButton1Click(wxCommandEvent&) { core_->interpreter.run(); }
void QuorixFrm::WxButton7Click(wxCommandEvent&) { core_->interpreter.runFrom(); }
void QuorixFrm::WxButton2Click(wxCommandEvent&) { core_->interpreter.stop(); }

void QuorixFrm::pressStop() {
  wxCommandEvent click(wxEVT_BUTTON, ID_WXBUTTON2);
  click.SetEventObject(WxButton2);
  WxButton2->GetEventHandler()->ProcessEvent(click);
}

void QuorixFrm::WxListBox1Selected(wxCommandEvent&) {
  selectionEventSeen_ = true;
  core_->editor.stepSelected();
}
void QuorixFrm::WxMemo1Updated(wxCommandEvent&) { core_->editor.writeBack(); }
void QuorixFrm::WxButton6Click(wxCommandEvent&) { core_->editor.deleteStep(); }
void QuorixFrm::WxButton8Click(wxCommandEvent&) { core_->editor.moveUp(); }
void QuorixFrm::WxButton9Click(wxCommandEvent&) { core_->editor.moveDown(); }
// A new or opened script ends a playback of the old one.
void QuorixFrm::WxstaticClick(wxCommandEvent&) {
  if (!core_->mayLoseScript()) return;
  core_->playback.endPlayback();
  core_->editor.newScript();
  core_->files.markSaved();
}

void QuorixFrm::Mnuopen1004Click(wxCommandEvent&) {
  if (!core_->mayLoseScript()) return;
  core_->playback.endPlayback();
  core_->files.open();
}
void QuorixFrm::Mnusave1005Click(wxCommandEvent&) { core_->files.save(); }

// Fast play reads the check box itself at the end of every step.
void QuorixFrm::WxCheckBox1Click(wxCommandEvent&) {}

void QuorixFrm::WxChoice1Selected(wxCommandEvent&) { core_->templates.showHelp(chooserText()); }
// The chooser needs no update-UI work.
void QuorixFrm::WxChoice1UpdateUI(wxUpdateUIEvent&) {}
void QuorixFrm::WxButton31Click(wxCommandEvent&) { insertTemplate(chooserText()); }

std::string QuorixFrm::chooserText() const {
  return WxChoice1->GetSelection() == wxNOT_FOUND ? std::string()
                                                  : mv::fromWx(WxChoice1->GetStringSelection());
}

void QuorixFrm::insertTemplate(const std::string& entry, bool keepStatus) {
  core_->templates.insertTemplate(entry, keepStatus);
}

// The hidden template buttons, each the template of one chooser entry.
void QuorixFrm::WxButton3Click(wxCommandEvent&) { insertTemplate("click"); }
void QuorixFrm::WxButton4Click(wxCommandEvent&) { insertTemplate("sendkeys"); }
void QuorixFrm::WxButton5Click(wxCommandEvent&) { insertTemplate("waitpixel"); }
void QuorixFrm::WxButton10Click(wxCommandEvent&) { insertTemplate("waitpixels"); }
void QuorixFrm::WxButton11Click(wxCommandEvent&) { insertTemplate("var"); }
void QuorixFrm::WxButton12Click(wxCommandEvent&) { insertTemplate("setvar"); }
void QuorixFrm::WxButton13Click(wxCommandEvent&) { insertTemplate("extract"); }
void QuorixFrm::WxButton14Click(wxCommandEvent&) { insertTemplate("if"); }
void QuorixFrm::WxButton15Click(wxCommandEvent&) { insertTemplate("label"); }
void QuorixFrm::WxButton16Click(wxCommandEvent&) { insertTemplate("goto"); }
void QuorixFrm::WxButton17Click(wxCommandEvent&) { insertTemplate("endif"); }
void QuorixFrm::WxButton18Click(wxCommandEvent&) { insertTemplate("sendkeysvar"); }
void QuorixFrm::WxButton19Click(wxCommandEvent&) { insertTemplate("settextvar"); }
void QuorixFrm::WxButton20Click(wxCommandEvent&) { insertTemplate("settotext"); }
void QuorixFrm::WxButton21Click(wxCommandEvent&) { insertTemplate("appactivate", true); }
void QuorixFrm::WxButton22Click(wxCommandEvent&) { insertTemplate("find"); }
void QuorixFrm::WxButton23Click(wxCommandEvent&) { insertTemplate("substring"); }
void QuorixFrm::WxButton24Click(wxCommandEvent&) { insertTemplate("length"); }
void QuorixFrm::WxButton25Click(wxCommandEvent&) { insertTemplate("delay"); }
void QuorixFrm::WxButton26Click(wxCommandEvent&) { insertTemplate("getdatabase"); }
void QuorixFrm::WxButton27Click(wxCommandEvent&) { insertTemplate("lockon"); }

void QuorixFrm::Mnuabout1035Click(wxCommandEvent&) { core_->controls.messageBox("About", mv::aboutText()); }
void QuorixFrm::Mnusubmenuitem81053Click(wxCommandEvent&) {
  core_->controls.messageBox("About", mv::sendkeyCommandsText());
}
void QuorixFrm::Mnusubmenuitem91054Click(wxCommandEvent&) {
  core_->controls.messageBox("About", mv::sendkeyTableText());
}

// Insert captures wherever the focus is but in a text field, and goes
// nowhere else; every other key goes on to the focused control and the menus.
void QuorixFrm::OnCharHook(wxKeyEvent& event) {
  // A desktop that cannot watch the stop key everywhere sees it here, in
  // our own window.
  if ((event.GetKeyCode() == WXK_PAUSE || event.GetKeyCode() == WXK_CANCEL) &&
      !core_->desktop->capabilities().stopKey)
    core_->state.recording.stopKeyPressed = true;
  wxWindow* focus = FindFocus();
  const bool inText = focus == WxMemo1 || focus == WxEdit1;
  if (inText || event.GetKeyCode() != WXK_INSERT) {
    event.Skip();
    return;
  }
  QuorixFrmKeyDown(event);
}

// Keys that reach the frame itself: Insert captures.
void QuorixFrm::QuorixFrmKeyDown(wxKeyEvent& event) {
  if (event.GetKeyCode() == WXK_INSERT) {
    if (!core_->captureKeyWatched) core_->capture.captureOnInsert();
  } else
    event.Skip();
}

// GTK raises no selection event for a click on the line that is already
// selected (as after the program selected it): such a click selects it anew.
void QuorixFrm::onScriptListClick(wxMouseEvent& event) {
  event.Skip();
  const int clicked = WxListBox1->HitTest(event.GetPosition());
  selectionEventSeen_ = false;
  CallAfter([this, clicked] {
    if (!selectionEventSeen_ && clicked != wxNOT_FOUND && clicked == WxListBox1->GetSelection())
      core_->editor.stepSelected();
  });
}

void QuorixFrm::WxButton28Click(wxCommandEvent&) { core_->capture.listWindows(); }

// The options panel takes the place of the script list.
void QuorixFrm::WxCheckBox2Click(wxCommandEvent&) {
  const bool options = WxCheckBox2->IsChecked();
  createMacroOptions();
  WxListBox1->Show(!options);
  WxStaticBox2->Show(options);
  WxCheckBox3->Show(options);
  WxCheckBox4->Show(options && WxCheckBox3->IsChecked());
  WxCheckBox5->Show(options);
  WxChoice1->Show(!options);
  WxButton31->Show(!options);
  WxButton8->Show(!options);
}

void QuorixFrm::WxCheckBox3Click(wxCommandEvent&) {
  core_->state.recording.onlyRecordMouseMovementWhenClicked = WxCheckBox3->IsChecked();
  WxCheckBox4->Show(WxCheckBox3->IsChecked());
}
void QuorixFrm::WxCheckBox4Click(wxCommandEvent&) {
  core_->state.recording.recordMouseWhenScreenChanges = WxCheckBox4->IsChecked();
}
void QuorixFrm::WxCheckBox5Click(wxCommandEvent&) {
  core_->state.recording.macroFastWhenNotClicked = WxCheckBox5->IsChecked();
}

void QuorixFrm::WxButton29Click(wxCommandEvent&) {
  mv::startStopRecording(core_->state, core_->controls, *core_->desktop, core_->recordHook, core_->playback);
}
void QuorixFrm::WxButton30Click(wxCommandEvent&) {
  mv::playWholeScript(core_->state, core_->controls, core_->playback);
}

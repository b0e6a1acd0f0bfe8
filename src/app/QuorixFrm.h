// QuorixFrm: the main window. It builds every control, menu, dialog and the
// 100 ms timer, and binds each event to a handler that hands the work to the
// core (interpreter, script editor, script files).
#pragma once

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/filedlg.h>
#include <wx/frame.h>
#include <wx/listbox.h>
#include <wx/menu.h>
#include <wx/panel.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/textdlg.h>
#include <wx/timer.h>

#include <string>

#include "interpreter/controls.h"

namespace mv {
struct AppCore;
class WxControls;
}  // namespace mv

class QuorixFrm : public wxFrame {
 public:
  QuorixFrm(wxWindow* parent, void* threadParameter, wxWindowID id = 1, const wxString& title = "Quorix",
            const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
            long style = wxCAPTION | wxSYSTEM_MENU | wxMINIMIZE_BOX | wxCLOSE_BOX | wxSTAY_ON_TOP);
  ~QuorixFrm() override;

  // Connects the window to the core once both exist, and starts the timer:
  // every handler may use the core from then on.
  void attach(mv::AppCore& core);
  // Goes on with a Fast play chain after the event loop had its turn.
  void continueChain();
  // Does what a click on Stop does.
  void pressStop();

 private:
  friend class mv::WxControls;
  DECLARE_EVENT_TABLE()

  void CreateGUIControls();
  void createSpeedField();
  void createRunControls();
  void createScriptArea();
  void createVariableArea();
  void createTemplateControls();
  void createMacroControls();
  void orderTabsAsTheForm();
  void createMenus();
  void createMacroOptions();
  // Help line 0 to 4, made with the others the first time one is asked for.
  wxStaticText* helpLine(int line);
  bool helpLinesMade() const { return WxStaticText4 != nullptr; }
  wxTextEntryDialog* textEntryDialog(mv::TextDialog which);
  wxFileDialog* fileDialog(mv::FileDialog which);
  wxButton* button(wxWindowID id, const wxString& label, int x, int y, int w, int h, const wxString& name);
  wxCheckBox* checkBox(wxWindowID id, const wxString& label, int x, int y, int w, int h, bool shown,
                       bool checked, const wxString& name);
  wxStaticText* staticText(wxWindowID id, const wxString& label, int x, int y, const wxString& name);
  void afterInterpreterTurn();
  std::string chooserText() const;
  void insertTemplate(const std::string& entry, bool keepStatus = false);

  void onScriptListClick(wxMouseEvent& event);
  void onFrameKnown(wxSizeEvent& event);
  void placeInFrame();
  void OnClose(wxCloseEvent& event);
  void QuorixFrmKeyDown(wxKeyEvent& event);
  void OnCharHook(wxKeyEvent& event);
  void Mnuopen1004Click(wxCommandEvent& event);
  void Mnusave1005Click(wxCommandEvent& event);
  void WxstaticClick(wxCommandEvent& event);
  void Mnuexit1007Click(wxCommandEvent& event);
  void Mnuabout1035Click(wxCommandEvent& event);
  void Mnusubmenuitem81053Click(wxCommandEvent& event);
  void Mnusubmenuitem91054Click(wxCommandEvent& event);
  void WxTimer1Timer(wxTimerEvent& event);
  void WxCheckBox5Click(wxCommandEvent& event);
  void WxCheckBox4Click(wxCommandEvent& event);
  void WxCheckBox3Click(wxCommandEvent& event);
  void WxCheckBox2Click(wxCommandEvent& event);
  void WxChoice1Selected(wxCommandEvent& event);
  void WxChoice1UpdateUI(wxUpdateUIEvent& event);
  void WxButton31Click(wxCommandEvent& event);
  void WxButton30Click(wxCommandEvent& event);
  void WxButton29Click(wxCommandEvent& event);
  void WxButton28Click(wxCommandEvent& event);
  void WxButton27Click(wxCommandEvent& event);
  void WxButton26Click(wxCommandEvent& event);
  void WxCheckBox1Click(wxCommandEvent& event);
  void WxButton25Click(wxCommandEvent& event);
  void WxButton24Click(wxCommandEvent& event);
  void WxButton23Click(wxCommandEvent& event);
  void WxButton22Click(wxCommandEvent& event);
  void WxButton21Click(wxCommandEvent& event);
  void WxButton20Click(wxCommandEvent& event);
  void WxButton19Click(wxCommandEvent& event);
  void WxButton18Click(wxCommandEvent& event);
  void WxButton17Click(wxCommandEvent& event);
  void WxButton16Click(wxCommandEvent& event);
  void WxButton15Click(wxCommandEvent& event);
  void WxButton14Click(wxCommandEvent& event);
  void WxButton13Click(wxCommandEvent& event);
  void WxButton12Click(wxCommandEvent& event);
  void WxButton11Click(wxCommandEvent& event);
  void WxButton10Click(wxCommandEvent& event);
  void WxButton9Click(wxCommandEvent& event);
  void WxButton8Click(wxCommandEvent& event);
  void WxMemo1Updated(wxCommandEvent& event);
  void WxListBox1Selected(wxCommandEvent& event);
  void WxButton7Click(wxCommandEvent& event);
  void WxButton6Click(wxCommandEvent& event);
  void WxButton5Click(wxCommandEvent& event);
  void WxButton4Click(wxCommandEvent& event);
  void WxButton3Click(wxCommandEvent& event);
  void WxButton2Click(wxCommandEvent& event);
  void WxButton1Click(wxCommandEvent& event);

  mv::AppCore* core_ = nullptr;
  bool selectionEventSeen_ = false;
  bool placedInFrame_ = false;
  unsigned long layoutWatch_ = 0;

  wxPanel* WxPanel1;
  wxButton *WxButton1, *WxButton2, *WxButton6, *WxButton7;
  wxListBox* WxListBox1;
  wxStaticBox* WxStaticBox1;
  wxStaticText* WxStaticText1;
  wxTextCtrl* WxMemo1;
  wxButton *WxButton8, *WxButton9;
  wxListBox* WxListBox2;
  wxCheckBox* WxCheckBox1;
  wxStaticText* WxStaticText2;
  wxButton *WxButton29, *WxButton31;
  wxTextCtrl* WxEdit1;
  wxChoice* WxChoice1;
  wxCheckBox* WxCheckBox2;
  wxStaticBox* WxStaticBox2 = nullptr;
  wxCheckBox *WxCheckBox3 = nullptr, *WxCheckBox4 = nullptr, *WxCheckBox5 = nullptr;
  wxStaticText* WxStaticText3;
  wxStaticText *WxStaticText4 = nullptr, *WxStaticText5 = nullptr, *WxStaticText6 = nullptr,
               *WxStaticText7 = nullptr, *WxStaticText8 = nullptr;
  wxTextEntryDialog *WxTextEntryDialog1 = nullptr, *WxTextEntryDialog2 = nullptr;
  wxFileDialog *WxOpenFileDialog1 = nullptr, *WxSaveFileDialog1 = nullptr;
  wxTimer* WxTimer1;
  wxMenuBar* WxMenuBar1;
};

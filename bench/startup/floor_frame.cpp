// The start-up floor: a plain wx frame of Macrovane's size with two lists, a
// text field, two buttons and a menu, and nothing else. The start-up
// benchmark runs it beside macrovane.
#include <wx/wx.h>

class FloorApp : public wxApp {
 public:
  bool OnInit() override {
    auto* frame = new wxFrame(nullptr, wxID_ANY, "Floor", wxDefaultPosition, wxSize(710, 330));
    auto* panel = new wxPanel(frame);
    new wxListBox(panel, wxID_ANY, wxPoint(151, 60), wxSize(330, 164));
    new wxListBox(panel, wxID_ANY, wxPoint(488, 60), wxSize(207, 168));
    new wxTextCtrl(panel, wxID_ANY, "", wxPoint(488, 7), wxSize(206, 49), wxTE_MULTILINE);
    new wxButton(panel, wxID_ANY, "Run", wxPoint(5, 15));
    new wxButton(panel, wxID_ANY, "Stop", wxPoint(118, 15));
    auto* bar = new wxMenuBar();
    auto* file = new wxMenu();
    file->Append(wxID_OPEN, "&Open\tCtrl+O");
    bar->Append(file, "&File");
    frame->SetMenuBar(bar);
    frame->Show();
    return true;
  }
};

wxIMPLEMENT_APP(FloorApp);

// A message box built by hand: wx's own cannot scroll, and shows an icon
// even where none is asked for.
#include "app/message_box.h"

#include <wx/artprov.h>
#include <wx/display.h>
#include <wx/scrolwin.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

#include <algorithm>

#include "app/text_bytes.h"

namespace mv {

namespace {

constexpr int kMargin = 10;
// Room kept on the screen for the window manager's frame around the box.
constexpr int kFrameAllowance = 48;

// The screen area the box may cover: that of the screen under the pointer.
wxRect usableArea() {
  int index = wxDisplay::GetFromPoint(wxGetMousePosition());
  wxDisplay display(index == wxNOT_FOUND ? 0u : static_cast<unsigned>(index));
  return display.GetClientArea();
}

}  // namespace

MessageBox::MessageBox(const std::string& caption, const std::string& text, long buttons, long icon)
    : wxDialog(nullptr, wxID_ANY, toWx(caption), wxDefaultPosition, wxDefaultSize,
               wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxSTAY_ON_TOP) {
  auto* body = new wxBoxSizer(wxHORIZONTAL);
  int iconWidth = 0;
  if (icon) {
    auto* bitmap = new wxStaticBitmap(this, wxID_ANY, wxArtProvider::GetMessageBoxIcon(icon));
    body->Add(bitmap, 0, wxALL, kMargin);
    iconWidth = bitmap->GetBestSize().x + 2 * kMargin;
  }

  wxSizer* buttonRow = CreateSeparatedButtonSizer(buttons);
  const wxRect area = usableArea();
  const int maxTextWidth = std::max(100, area.width - kFrameAllowance - iconWidth - 2 * kMargin);
  const int maxTextHeight =
      std::max(60, area.height - kFrameAllowance - buttonRow->GetMinSize().y - 3 * kMargin);

  auto* scroller = new wxScrolledWindow(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxVSCROLL);
  auto* label = new wxStaticText(scroller, wxID_ANY, toWx(text));
  label->Wrap(maxTextWidth);
  const wxSize textSize = label->GetBestSize();
  auto* inner = new wxBoxSizer(wxVERTICAL);
  inner->Add(label);
  scroller->SetSizer(inner);
  scroller->SetScrollRate(0, 10);
  const bool scrolls = textSize.y > maxTextHeight;
  const int scrollbar = scrolls ? wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, scroller) : 0;
  scroller->SetMinSize(wxSize(textSize.x + std::max(scrollbar, 0), std::min(textSize.y, maxTextHeight)));
  body->Add(scroller, 1, wxEXPAND | wxALL, kMargin);

  auto* top = new wxBoxSizer(wxVERTICAL);
  top->Add(body, 1, wxEXPAND);
  top->Add(buttonRow, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, kMargin);
  SetSizerAndFit(top);
  CentreOnScreen();
}

}  // namespace mv

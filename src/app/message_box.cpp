// A message box built by hand: wx's own cannot scroll, and shows an icon
// even where none is asked for. Laid out by position rather than by sizers,
// whose inline code would add to the symbols the program exports.
#include "app/message_box.h"

#include <wx/artprov.h>
#include <wx/button.h>
#include <wx/display.h>
#include <wx/scrolwin.h>
#include <wx/settings.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

#include <algorithm>
#include <vector>

#include "app/text_bytes.h"

namespace mv {

namespace {

constexpr int kMargin = 10;
constexpr int kButtonGap = 6;
// Room kept on the screen for the window manager's frame around the box.
constexpr int kFrameAllowance = 48;

// The screen area the box may cover: that of the screen under the pointer.
wxRect usableArea() {
  int index = wxDisplay::GetFromPoint(wxGetMousePosition());
  wxDisplay display(index == wxNOT_FOUND ? 0u : static_cast<unsigned>(index));
  return display.GetClientArea();
}

std::vector<wxWindowID> buttonIds(long buttons) {
  if (buttons & wxYES_NO) {
    std::vector<wxWindowID> ids = {wxID_YES, wxID_NO};
    if (buttons & wxCANCEL) ids.push_back(wxID_CANCEL);
    return ids;
  }
  return {wxID_OK};
}

}  // namespace

MessageBox::MessageBox(const std::string& caption, const std::string& text, long buttons, long icon)
    : wxDialog(nullptr, wxID_ANY, toWx(caption), wxDefaultPosition, wxDefaultSize,
               wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxSTAY_ON_TOP) {
  int textLeft = kMargin, iconHeight = 0;
  if (icon) {
    auto* bitmap =
        new wxStaticBitmap(this, wxID_ANY, wxArtProvider::GetMessageBoxIcon(icon), wxPoint(kMargin, kMargin));
    textLeft += bitmap->GetBestSize().x + kMargin;
    iconHeight = bitmap->GetBestSize().y;
  }

  std::vector<wxButton*> row;
  int rowWidth = 0, rowHeight = 0;
  for (wxWindowID id : buttonIds(buttons)) {
    row.push_back(new wxButton(this, id));
    const wxSize size = row.back()->GetBestSize();
    rowWidth += (row.size() > 1 ? kButtonGap : 0) + size.x;
    rowHeight = std::max(rowHeight, size.y);
  }
  row.front()->SetDefault();
  SetEscapeId(buttons & wxCANCEL ? wxID_CANCEL : row.back()->GetId());

  const wxRect area = usableArea();
  const int maxTextWidth = std::max(100, area.width - kFrameAllowance - textLeft - kMargin);
  const int maxTextHeight = std::max(60, area.height - kFrameAllowance - rowHeight - 3 * kMargin);
  auto* scroller = new wxScrolledWindow(this, wxID_ANY, wxPoint(textLeft, kMargin), wxDefaultSize, wxVSCROLL);
  auto* label = new wxStaticText(scroller, wxID_ANY, toWx(text), wxPoint(0, 0));
  label->Wrap(maxTextWidth);
  const wxSize textSize = label->GetBestSize();
  label->SetSize(textSize);
  scroller->SetVirtualSize(textSize);
  scroller->SetScrollRate(0, 10);
  const bool scrolls = textSize.y > maxTextHeight;
  const int scrollbar = scrolls ? std::max(0, wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, scroller)) : 0;
  const wxSize shown(textSize.x + scrollbar, std::min(textSize.y, maxTextHeight));
  scroller->SetSize(shown);

  const int width = std::max(textLeft + shown.x, rowWidth) + kMargin;
  const int rowTop = kMargin + std::max(shown.y, iconHeight) + kMargin;
  int x = width - kMargin - rowWidth;
  for (wxButton* b : row) {
    const wxSize size = b->GetBestSize();
    b->SetSize(x, rowTop, size.x, rowHeight);
    x += size.x + kButtonGap;
  }
  SetClientSize(width, rowTop + rowHeight + kMargin);
  CentreOnScreen();
}

}  // namespace mv

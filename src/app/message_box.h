// The program's message boxes: a caption, a warning icon or none, a text and
// its buttons. A text too large for the screen wraps to its width and scrolls
// inside a box that fits it, the buttons always in view.
#pragma once

#include <wx/dialog.h>

#include <string>

namespace mv {

class MessageBox : public wxDialog {
 public:
  // buttons: wxOK, wxYES_NO or wxYES_NO | wxCANCEL. icon: wxICON_WARNING,
  // or 0 for text only.
  MessageBox(const std::string& caption, const std::string& text, long buttons, long icon);
};

}  // namespace mv

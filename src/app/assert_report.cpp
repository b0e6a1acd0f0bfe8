// The wx assertion handler: one line on standard error per failed check.
#include "app/assert_report.h"

#include <wx/debug.h>
#include <wx/string.h>

#include <cstdio>

#include "app/text_bytes.h"

namespace mv {

namespace {

void report(const wxString& file, int line, const wxString& func, const wxString& cond, const wxString& msg) {
  // Our own conversion cannot assert, so reporting never recurses.
  std::fprintf(stderr, "macrovane: wx assertion failed at %s:%d in %s(): %s%s%s\n", fromWx(file).c_str(),
               line, fromWx(func).c_str(), fromWx(cond).c_str(), msg.empty() ? "" : ": ",
               fromWx(msg).c_str());
  std::fflush(stderr);
}

}  // namespace

void reportWxAssertionsOnStderr() { wxSetAssertHandler(report); }

}  // namespace mv

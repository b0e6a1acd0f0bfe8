// The lookup database: matching records with wildcard captures, and adding
// records through the two text dialogs.
#include "commands/lookup_database.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "interpreter/arguments.h"
#include "interpreter/interpreter.h"
#include "interpreter/variable_store.h"

namespace mv {

namespace {

constexpr int kMaxCaptures = 10;
constexpr std::size_t kMaxCaptureLength = 10;
constexpr int kMaxWidth = 65536;  // wider fields are a mistake, not a database
constexpr char kPad = '`';

enum class KeyMatch { Match, Differs, EndOfFile };

// Matches the key field at `base`, collecting wildcard captures.
KeyMatch matchKey(std::string_view data, std::size_t base, int keyWidth, std::string_view search,
                  std::vector<std::string>& captures) {
  std::size_t pos = 0;
  for (int i = 0; i < keyWidth; ++i) {
    if (base + i >= data.size()) return KeyMatch::EndOfFile;
    const char b = data[base + i];
    if (b == '\0' || b == kPad) return KeyMatch::Match;
    if (b == '%') {
      // The stop character is the next byte and counts as one of the key's.
      ++i;
      if (base + i >= data.size()) return KeyMatch::EndOfFile;
      const char stop = data[base + i];
      if (captures.size() < kMaxCaptures) {
        std::string capture;
        while (pos < search.size() && search[pos] != stop && capture.size() < kMaxCaptureLength)
          capture += search[pos++];
        captures.push_back(capture);
      }
      ++pos;
      continue;
    }
    if (pos >= search.size() || search[pos] != b) return KeyMatch::Differs;
    ++pos;
  }
  return KeyMatch::Match;
}

bool readWholeFile(int fd, std::string& data) {
  char buf[1 << 16];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) return true;
    data.append(buf, static_cast<std::size_t>(n));
  }
}

// Appends the whole record with one write; a write that falls short is
// undone, so earlier records never end in half a record.
bool appendRecord(const std::string& path, const std::string& record) {
  int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st;
  bool ok = ::fstat(fd, &st) == 0;
  ssize_t n = -1;
  if (ok) {
    do n = ::write(fd, record.data(), record.size());
    while (n < 0 && errno == EINTR);
    ok = n == static_cast<ssize_t>(record.size());
    if (!ok && n > 0) (void)::ftruncate(fd, st.st_size);
  }
  if (::close(fd) != 0) ok = false;
  return ok;
}

class GetDatabase {
 public:
  GetDatabase(Interpreter& in, const Step& step) : in_(in), step_(step) {}

  void run() {
    const std::vector<std::string> fields = splitFields(step_.args, 4);
    const int keyWidth = atoiText(fields[0]), valueWidth = atoiText(fields[1]);
    const std::string& var = fields[2];
    const std::string& file = fields[3];
    if (keyWidth < 1 || keyWidth > kMaxWidth || valueWidth < 3 || valueWidth > kMaxWidth)
      return fail("getdbase(" + step_.args + ") needs a key width from 1 to 65536 and a value width from 3 to 65536",
                  "Stoped - error invalid database record widths");

    VariableStore store(in_);
    const std::optional<FoundVariable> found = store.findVariable(var);
    if (!found)
      return fail(var + " is not a valid variable name", "Stoped - error " + step_.args + " is not a valid variable");

    std::string data;
    if (!openAndRead(file, data))
      return fail("unable to open " + file, "Stoped - error unable to open database file");

    const DatabaseMatch match = lookupRecord(data, keyWidth, valueWidth, found->value);
    switch (match.result) {
      case DatabaseMatch::Result::Found:
        store.writeVariable(found->index, found->name, match.value);
        return;
      case DatabaseMatch::Result::ValueMissing:
        return fail("unexpected end of file - cannot read required data", "Stoped - data base file is missing data");
      case DatabaseMatch::Result::NotFound:
        return addRecord(file, found->value, keyWidth, valueWidth);
    }
  }

 private:
  bool openAndRead(const std::string& file, std::string& data) {
    int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
      if (!in_.controls().askYesNo("Error", "The file name " + file + " does not exist.\nWould you like to create it"))
        return false;
      // Never truncates: a file that exists but cannot be read stays as it is.
      int created = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
      if (created < 0) return false;
      ::close(created);
      fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
      if (fd < 0) return false;
    }
    const bool ok = readWholeFile(fd, data);
    ::close(fd);
    return ok;
  }

  void addRecord(const std::string& file, const std::string& search, int keyWidth, int valueWidth) {
    Controls& controls = in_.controls();
    const std::optional<std::string> key = controls.askText(TextDialog::NotFound, search);
    if (!key) return noRecord();
    const std::optional<std::string> value = controls.askText(TextDialog::Value, "");
    if (!value) return noRecord();
    if (!appendRecord(file, formatRecord(*key, *value, keyWidth, valueWidth)))
      return fail("unable to add the record to " + file, "Stoped - error unable to write database file");
    // The step end selects this step again: it looks the text up anew.
    controls.scriptList().select(step_.index - 1);
  }

  void noRecord() {
    fail("the record was not found in the database script will be stoped",
         "Stoped - error no record found in database");
  }

  void fail(const std::string& box, const std::string& status) { in_.errorStop(box, status); }

  Interpreter& in_;
  const Step& step_;
};

}  // namespace

DatabaseMatch lookupRecord(std::string_view data, int keyWidth, int valueWidth, std::string_view search) {
  DatabaseMatch out;
  if (keyWidth < 1 || valueWidth < 1) return out;
  const std::size_t recordSize = static_cast<std::size_t>(keyWidth) + static_cast<std::size_t>(valueWidth);
  for (std::size_t base = 0;; base += recordSize) {
    std::vector<std::string> captures;
    const KeyMatch key = matchKey(data, base, keyWidth, search, captures);
    if (key == KeyMatch::EndOfFile) return out;
    if (key == KeyMatch::Differs) continue;

    const std::size_t start = base + static_cast<std::size_t>(keyWidth);
    if (start > data.size()) {
      out.result = DatabaseMatch::Result::ValueMissing;
      return out;
    }
    std::size_t next = 0;
    for (std::size_t i = start; i < data.size() && i < start + static_cast<std::size_t>(valueWidth); ++i) {
      const char b = data[i];
      if (b == '\0' || b == kPad) break;
      if (b == '%') {
        if (next < captures.size()) out.value += captures[next];
        ++next;
      } else {
        out.value += b;
      }
    }
    out.result = DatabaseMatch::Result::Found;
    return out;
  }
}

std::string formatRecord(std::string_view key, std::string_view value, int keyWidth, int valueWidth) {
  const std::size_t keyRoom = static_cast<std::size_t>(keyWidth - 1);
  const std::size_t valueRoom = static_cast<std::size_t>(valueWidth - 3);
  std::string record(key.substr(0, keyRoom));
  record.append(keyRoom - record.size(), kPad);
  record += ',';
  record += value.substr(0, valueRoom);
  record.append(keyRoom + 1 + valueRoom - record.size(), kPad);
  record += "`\r\n";
  return record;
}

void getdbaseCommand(Interpreter& interpreter, const Step& step) { GetDatabase(interpreter, step).run(); }

}  // namespace mv

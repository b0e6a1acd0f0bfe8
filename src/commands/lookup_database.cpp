// The getdbase command: reading the database file, and adding records
// through the two text dialogs.
#include "commands/lookup_database.h"

#include <string>
#include <vector>

#include "files/whole_file.h"
#include "interpreter/arguments.h"
#include "interpreter/interpreter.h"
#include "interpreter/variable_store.h"

namespace mv {

namespace {

constexpr int kMaxWidth = 65536;  // wider fields are a mistake, not a database

class GetDatabase {
 public:
  GetDatabase(Interpreter& in, const Step& step) : in_(in), args_(step.args) {}

  StepOutcome run() {
    const std::vector<std::string> fields = splitFields(args_, 4);
    const int keyWidth = atoiText(fields[0]), valueWidth = atoiText(fields[1]);
    const std::string& var = fields[2];
    const std::string& file = fields[3];
    if (keyWidth < 1 || keyWidth > kMaxWidth || valueWidth < 3 || valueWidth > kMaxWidth)
      return fail(
          "getdbase(" + args_ + ") needs a key width from 1 to 65536 and a value width from 3 to 65536",
          "Stoped - error invalid database record widths");

    VariableStore store(in_);
    const std::optional<FoundVariable> found = store.findVariable(var);
    // Unlike the other commands, the status names the whole argument text.
    if (!found)
      return fail(var + " is not a valid variable name",
                  "Stoped - error " + args_ + " is not a valid variable");

    std::string data;
    if (!openAndRead(file, data))
      return fail("unable to open " + file, "Stoped - error unable to open database file");

    const DatabaseMatch match = lookupRecord(data, keyWidth, valueWidth, found->value);
    switch (match.result) {
      case DatabaseMatch::Result::Found:
        store.writeVariable(found->index, found->name, match.value);
        return StepOutcome::complete;
      case DatabaseMatch::Result::ValueMissing:
        return fail("unexpected end of file - cannot read required data",
                    "Stoped - data base file is missing data");
      case DatabaseMatch::Result::NotFound:
        return addRecord(file, found->value, keyWidth, valueWidth);
    }
    return StepOutcome::complete;
  }

 private:
  bool openAndRead(const std::string& file, std::string& data) {
    bool opened = false;
    if (readWholeFile(file, data, &opened) == 0) return true;
    if (opened) return false;
    // Asked whatever kept the file from opening; an existing file is never
    // replaced, so an unreadable one stays as it is.
    if (!in_.controls().askYesNo("Error",
                                 "The file name " + file + " does not exist.\nWould you like to create it"))
      return false;
    return createEmptyFile(file) == 0 && readWholeFile(file, data) == 0;
  }

  // A learned record is looked up anew: the step repeats.
  StepOutcome addRecord(const std::string& file, const std::string& search, int keyWidth, int valueWidth) {
    Controls& controls = in_.controls();
    const std::optional<std::string> key = controls.askText(TextDialog::NotFound, search);
    if (!key) return noRecord();
    const std::optional<std::string> value = controls.askText(TextDialog::Value, "");
    if (!value) return noRecord();
    if (appendWhole(file, formatRecord(*key, *value, keyWidth, valueWidth)) != 0)
      return fail("unable to add the record to " + file, "Stoped - error unable to write database file");
    return StepOutcome::repeat;
  }

  StepOutcome noRecord() {
    return fail("the record was not found in the database script will be stoped",
                "Stoped - error no record found in database");
  }

  // The step completes after the stop.
  StepOutcome fail(const std::string& box, const std::string& status) {
    in_.errorStop(box, status);
    return StepOutcome::complete;
  }

  Interpreter& in_;
  const std::string args_;
};

}  // namespace

StepOutcome getdbaseCommand(Interpreter& interpreter, const Step& step) {
  return GetDatabase(interpreter, step).run();
}

}  // namespace mv

// The program's run: start-up, the main menu loop with its dispatch table, the Quit confirmation
// and the shutdown, plus what a checked stop or a quit request from the platform does on the way
// out. The screens themselves live in screens/ and print/; this file only calls them.
#include "app/main_loop.h"

#include <cstdint>

#include "platform/display/graphics.h"
#include "platform/files/file.h"
#include "platform/input/console.h"
#include "platform/printer/printer_channel.h"
#include "platform/program/io_status.h"
#include "platform/program/program.h"
#include "print/print_menu.h"
#include "screens/add_screen.h"
#include "screens/edit_screen.h"
#include "screens/list_screen.h"
#include "screens/search_screens.h"
#include "store/contact_table.h"
#include "store/data_file.h"
#include "ui/frame.h"
#include "ui/notice.h"
#include "ui/program_state.h"
#include "ui/screen_style.h"
#include "ui/text_style.h"

namespace {

// Starting: the table is not (yet) a copy of the file, so nothing may be saved. Running: the
// table holds the user's contacts and must survive any stop but Ctrl-Break. Stopping: the
// shutdown's own save is under way.
enum class Phase { Starting, Running, Stopping };

// When start-up refuses the data file, how the program ends once the user has read why.
enum class Refusal { None, CannotOpen, InUse, TooManyRecords };

struct RunState {
  Phase phase = Phase::Starting;
  Refusal refusal = Refusal::None;
  int refusal_code = 0;
};

RunState Run;

// The text screen's colours: yellow for the closing line, blinking red for the graphics failure.
constexpr int kClosingLineColour = 14;
constexpr int kBlinkingRedTextColour = 4 + 128;
constexpr const char* kClosingLine = "Peoplex v2.0 - goodbye !";

struct MenuChoice {
  uint8_t key;
  void (*screen)();
};

void QuitConfirmation();

constexpr MenuChoice kMenuChoices[] = {
    {'1', AddContactScreen},  {'2', SearchByNameScreen}, {'3', SearchByAddressScreen},
    {'4', SearchByTelScreen}, {'5', EditScreen},         {'6', ListScreen},
    {'7', PrintMenu},         {'9', QuitConfirmation},
};

void QuitConfirmation() {
  DrawFrame();
  DrawStyledText(kCentreXPx, 150, "Are you sure ? (y/n)", kPromptStyle);
  const uint8_t answer = ReadKey();
  MenuKey = (answer == 'y' || answer == 'Y') ? '9' : '0';
  DrawMainMenu();
}

// The end of every normal stop: the checked close, the text screen back, the closing line.
[[noreturn]] void CloseAndSignOff() {
  CloseDataFile();
  CheckIo();
  CloseGraphics();
  SetTextColor(kClosingLineColour);
  WriteLine(kClosingLine);
  CheckIo();
  HaltProgram(0);
}

[[noreturn]] void ShutDown() {
  Run.phase = Phase::Stopping;
  SaveContacts();
  CloseAndSignOff();
}

// Every start-up notice: the frame and two lines in light green. Its bottom line comes after
// whatever the notice reports has been done.
void DrawStartupNotice(const char* first_line, const char* second_line) {
  DrawFrame();
  DrawNotice({{200, first_line}, {230, second_line}});
}

// A start-up refusal: the notice, then the prompt that ends the program, then a wait for Enter.
void ShowStartupRefusal(const char* first_line, const char* second_line) {
  DrawStartupNotice(first_line, second_line);
  DrawBottomLine(BottomLine::EndProgram);
  WaitForEnter();
}

// The file exists but cannot be opened: stop with the open's code, touching nothing. The data
// file was never opened, so there is nothing to close.
[[noreturn]] void EndCannotOpen() {
  SetIoStatus(Run.refusal_code);
  CheckIo();
  HaltProgram(Run.refusal_code);
}

// The file holds more persons than the table can keep: leave it as it is, back to the text
// screen with a line that says why, exit status 1 (the file could not be used, as after the
// graphics failure). The file was only read, so closing it changes nothing.
[[noreturn]] void EndTooManyRecords() {
  CloseDataFile();
  ClearIoStatus();
  CloseGraphics();
  SetTextColor(kWarningColour);
  WriteLine("Peoplex v2.0 - 'peoplex.dat' holds more than 300 persons, nothing has been changed !");
  CheckIo();
  HaltProgram(1);
}

[[noreturn]] void EndRefused() {
  if (Run.refusal == Refusal::CannotOpen || Run.refusal == Refusal::InUse) EndCannotOpen();
  EndTooManyRecords();
}

// The platform asks the program to end (window closed, SIGTERM, SIGHUP): as a confirmed Quit,
// minus the contact the add form was still typing.
void OnQuitRequest() {
  if (Run.phase == Phase::Starting) {
    if (Run.refusal != Refusal::None) EndRefused();
    // Only the missing-file notice waits during start-up; the new file is empty and the table
    // was never loaded, so there is nothing to save. A Create that failed is reported as the
    // start-up would have reported it.
    CloseAndSignOff();
  }
  DropUnfinishedContact();
  ShutDown();
}

// Before the report of a checked stop: once loaded, the table is saved the safe way so that a
// failing printer or a pending code loses no contact. The save's own failure changes nothing
// in the report, which keeps the code that caused the stop.
void OnCheckedStop() {
  if (Run.phase != Phase::Running) return;
  DropUnfinishedContact();
  SaveContacts();
}

[[noreturn]] void EndAfterGraphicsFailure() {
  SetTextColor(kBlinkingRedTextColour);
  WriteLine("Graphics initialization error !!!");
  CheckIo();
  WriteLine("Program terminated !!!");
  CheckIo();
  SetTextColor(kNoInputColour);
  // With graphics not started this request ends the program with the library's own line and
  // status 1; the halt below only stands guard should it ever return.
  ClearScreen();
  HaltProgram(1);
}

// Another Peoplex holds the file: stop with code 5 as for a file that cannot be opened, touching
// nothing. The lock was never ours, so there is nothing to close.
[[noreturn]] void EndInUse(int code, const char* path) {
  TellUser("%s is in use by another Peoplex; nothing has been changed", path);
  Run.refusal = Refusal::InUse;
  Run.refusal_code = code;
  ShowStartupRefusal("File 'peoplex.dat' is in use by another Peoplex !", "Nothing has been changed");
  EndCannotOpen();
}

void OpenOrCreateDataFile() {
  OpenDataFile();
  const int open_code = ProbeIo();
  if (open_code == 0) return;
  char path[kPathBytes];
  PathInCurrentFolder(kDataFileName, path, sizeof path);
  if (DataFileInUse()) EndInUse(open_code, path);
  if (DataFileExists()) {
    TellUser("cannot open %s: %s; nothing has been changed", path, LastFileFailure());
    Run.refusal = Refusal::CannotOpen;
    Run.refusal_code = open_code;
    ShowStartupRefusal("File 'peoplex.dat' cannot be opened !", "Nothing has been changed");
    EndCannotOpen();
  }
  DrawStartupNotice("File 'peoplex.dat' not found !", "I have created the new one");
  CreateDataFile();
  // Another Peoplex created the file between the open and the create.
  if (DataFileInUse()) EndInUse(ProbeIo(), path);
  if (PendingIoStatus() != 0) {
    TellUser("cannot create %s: %s; Peoplex cannot keep its contacts in this folder", path,
             LastFileFailure());
  }
  DrawBottomLine(BottomLine::ReturnToMainMenu);
  WaitForEnter();
}

void LoadTable() {
  const int32_t records = DataFileRecordCount();
  CheckIo();
  TellDataFileShape();
  if (records > kMaxContacts) {
    Run.refusal = Refusal::TooManyRecords;
    ShowStartupRefusal("File 'peoplex.dat' holds more than 300 persons !", "Nothing has been changed");
    EndTooManyRecords();
  }
  LoadContacts(records);
  Run.phase = Phase::Running;
}

void StartUp() {
  OpenPrinterChannel();
  ClearIoStatus();
  ClearTextScreen();
  Count = 0;
  if (InitGraph() != 0) EndAfterGraphicsFailure();
  ClearScreen();
  OpenOrCreateDataFile();
  LoadTable();
  DrawMainMenu();
  SortByName();
}

void Dispatch(uint8_t key) {
  for (const MenuChoice& choice : kMenuChoices) {
    if (choice.key == key) {
      choice.screen();
      return;
    }
  }
}

}  // namespace

void RunProgram() {
  SetQuitHandler(OnQuitRequest);
  SetCheckedStopHook(OnCheckedStop);
  StartUp();
  do {
    MenuKey = ReadKey();
    Dispatch(MenuKey);
  } while (MenuKey != '9');
  ShutDown();
}

// The print menu and its two printouts, "Print all" and "Print one person", as plain text lines on
// the printer channel. It does not sort the table, page the output or retry a refused write.
#include "print/print_menu.h"

#include <string_view>

#include "platform/input/console.h"
#include "platform/printer/printer_channel.h"
#include "platform/program/io_status.h"
#include "store/contact_table.h"
#include "ui/forms.h"
#include "ui/frame.h"
#include "ui/notice.h"
#include "ui/program_state.h"
#include "ui/screen_style.h"
#include "ui/text_style.h"

namespace {

constexpr std::string_view kSeparator = "---------------------------------------------------";
static_assert(kSeparator.size() == 51);

// "Print all" stops the program at the first refused write; "Print one person" lets the code stay
// pending, so that every later write of the printout is skipped.
enum class WriteCheck { Checked, Unchecked };

void Settle(WriteCheck check) {
  if (check == WriteCheck::Checked) CheckIo();
}

void PrintLine(std::string_view label, std::string_view field, WriteCheck check) {
  PrinterWriteText(label);
  Settle(check);
  PrinterWriteText(field);
  Settle(check);
  PrinterEndLine();
  Settle(check);
}

void PrintContact(int position, WriteCheck check) {
  PrintLine("Name       : ", ContactTable.Names[position].View(), check);
  PrintLine("City       : ", ContactTable.Cities[position].View(), check);
  PrintLine("Address    : ", ContactTable.Addresses[position].View(), check);
  PrintLine("Tel. number: ", ContactTable.Tels[position].View(), check);
  PrinterEndLine(kSeparator);
  Settle(check);
}

// The readiness test: one empty line, probed. True when the printer took it.
bool PrinterReady() {
  PrinterEndLine();
  return ProbeIo() == 0;
}

void ShowNotReady(WriteCheck check) {
  DrawFrame();
  DrawNotice({}, {{200, "Printer is not ready !!!"}}, NoticeSize::Large);
  DrawBottomLine(BottomLine::ReturnToPrintMenu);
  WaitForEnter();
  Settle(check);
}

void PrintAll() {
  NamePrinterJob("Print all");
  if (!PrinterReady()) {
    ShowNotReady(WriteCheck::Checked);
    return;
  }
  PrinterEndLine(kSeparator);
  CheckIo();
  for (int position = 1; position <= Count; ++position) PrintContact(position, WriteCheck::Checked);
}

void ShowNameNotFound() {
  DrawFrame();
  DrawNotFound(NameQuery.View(), "Not found !");
  DrawBottomLine(BottomLine::ReturnToPrintMenu);
  WaitForEnter();
  CheckIo();
}

void PrintOnePerson() {
  DrawFrame();
  DrawStyledText(kCentreXPx, 150, "Enter surname & name !", kPromptStyle);
  SetTextColor(kInputColour);
  ReadField(34, 14, NameQuery);
  CheckIo();
  SetTextColor(kNoInputColour);
  if (FirstWithName(NameQuery) == kNoPosition) {
    ShowNameNotFound();
    return;
  }
  NamePrinterJob(NameQuery.View());
  if (!PrinterReady()) {
    ShowNotReady(WriteCheck::Unchecked);
    return;
  }
  PrinterEndLine(kSeparator);
  for (int position = FirstWithName(NameQuery); position != kNoPosition;
       position = FirstWithName(NameQuery, position + 1)) {
    PrintContact(position, WriteCheck::Unchecked);
  }
}

void DrawPrintMenu() {
  DrawFrame();
  DrawStyledText(kCentreXPx, 180, "1.....Print all", kPromptStyle);
  DrawStyledText(kCentreXPx, 210, "2.....Print one person", kPromptStyle);
  DrawStyledText(kCentreXPx, 240, "3.....Return to main menu", kPromptStyle);
}

}  // namespace

void PrintMenu() {
  do {
    DrawPrintMenu();
    SubKey = ReadKey();
    if (SubKey == '1') PrintAll();
    if (SubKey == '2') PrintOnePerson();
  } while (SubKey != '3');
  DrawMainMenu();
}

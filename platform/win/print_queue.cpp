// The print-queue module on Windows, peoplex-print-queue.dll: the printer channel's queues are the
// spooler's printers (winspool). A look-up opens the printer and reads its status; a job is one
// document of the RAW data type, so the printout's bytes reach the printer as LPT1 sent them. The
// spooler's status bits are told in the print service's reason words the channel knows.
#include <windows.h>
#include <winspool.h>

#include <cstdio>
#include <cstring>

#include "platform/printer/print_queue_module.h"

namespace {

// Prints raw jobs on a spooler printer, with one shared State carrying the open printer between
// calls. A look-up opens the printer and keeps its handle once the status is read; the start opens
// a document and its page on that handle, the writes go into the page, and the finish ends both
// and closes the handle. The calls therefore come in that order, one job at a time, and a new
// look-up closes whatever handle the last one left.
constexpr int kInfoBytes = 16384;

struct QueueState {
  HANDLE printer = nullptr;  // from the look-up to the end of the job
  bool job_open = false;
};

QueueState State;

void ClosePrinterIfOpen() {
  if (State.printer != nullptr) ClosePrinter(State.printer);
  State.printer = nullptr;
  State.job_open = false;
}

// The first reason wipes the "none" placeholder and later ones follow a comma: paper out with the
// door open gives "media-empty,door-open". Each write is held to the room left, so a list too long
// is cut short.
void AddReason(PrintQueueFacts* facts, const char* reason) {
  if (std::strcmp(facts->reasons, "none") == 0) facts->reasons[0] = '\0';
  const size_t length = std::strlen(facts->reasons);
  std::snprintf(facts->reasons + length, sizeof facts->reasons - length, "%s%s", length > 0 ? "," : "",
                reason);
}

void DescribeStatus(DWORD status, PrintQueueFacts* facts) {
  std::snprintf(facts->reasons, sizeof facts->reasons, "none");
  if ((status & (PRINTER_STATUS_PAPER_OUT | PRINTER_STATUS_PAPER_PROBLEM)) != 0)
    AddReason(facts, "media-empty");
  if ((status & (PRINTER_STATUS_OFFLINE | PRINTER_STATUS_NOT_AVAILABLE | PRINTER_STATUS_SERVER_UNKNOWN)) !=
      0) {
    AddReason(facts, "offline");
  }
  if ((status & PRINTER_STATUS_DOOR_OPEN) != 0) AddReason(facts, "door-open");
  if ((status & (PRINTER_STATUS_PAPER_JAM | PRINTER_STATUS_ERROR)) != 0) AddReason(facts, "media-jam-error");
  // Paused is tested first, so a printer both paused and printing gives 5; printing alone gives 4,
  // neither gives 3.
  facts->state = (status & PRINTER_STATUS_PAUSED) != 0 ? 5 : (status & PRINTER_STATUS_PRINTING) != 0 ? 4 : 3;
  facts->accepting_jobs = (status & PRINTER_STATUS_PENDING_DELETION) == 0;
}

void LookUp(const char* name, const char* /*instance*/, PrintQueueFacts* facts) {
  ClosePrinterIfOpen();
  *facts = {};
  // Set before the early returns: a printer that cannot be opened or read still counts as
  // answered, with found left at 0.
  facts->answered = 1;
  facts->raw = 1;
  wchar_t printer_name[kQueueNameBytes];
  DWORD length = kQueueNameBytes;
  if (name == nullptr) {
    if (!GetDefaultPrinterW(printer_name, &length)) return;
  } else if (MultiByteToWideChar(CP_UTF8, 0, name, -1, printer_name, kQueueNameBytes) <= 0) {
    return;
  }
  WideCharToMultiByte(CP_UTF8, 0, printer_name, -1, facts->name, sizeof facts->name, nullptr, nullptr);
  if (!OpenPrinterW(printer_name, &State.printer, nullptr)) {
    State.printer = nullptr;
    return;
  }
  // The spooler puts the strings that PRINTER_INFO_2W points to in the same buffer, so it must be
  // much larger than the struct.
  static BYTE info[kInfoBytes];
  DWORD needed = 0;
  if (!GetPrinterW(State.printer, 2, info, sizeof info, &needed)) {
    ClosePrinterIfOpen();
    return;
  }
  facts->found = 1;
  DescribeStatus(reinterpret_cast<const PRINTER_INFO_2W*>(info)->Status, facts);
}

PrintQueueOutcome StartJob(const char* title, int* job_id) {
  if (State.printer == nullptr) return kQueueNotReady;
  wchar_t wide_title[512];
  // A title that cannot be converted, or does not fit in 512 characters with its ending null,
  // becomes an empty document name and the job goes on.
  if (MultiByteToWideChar(CP_UTF8, 0, title, -1, wide_title, 512) <= 0) wide_title[0] = L'\0';
  DOC_INFO_1W document = {};
  document.pDocName = wide_title;
  document.pDatatype = const_cast<LPWSTR>(L"RAW");
  const DWORD job = StartDocPrinterW(State.printer, 1, reinterpret_cast<BYTE*>(&document));
  if (job == 0) return GetLastError() == ERROR_NOT_READY ? kQueueNotReady : kQueueFailed;
  *job_id = static_cast<int>(job);
  State.job_open = true;
  if (!StartPagePrinter(State.printer)) return kQueueFailed;
  return kQueueDone;
}

PrintQueueOutcome WriteJob(const char* bytes, int count) {
  if (!State.job_open) return kQueueFailed;
  DWORD written = 0;
  // A short write is a failure too: 100 bytes taken out of 512 gives kQueueFailed.
  const bool all =
      WritePrinter(State.printer, const_cast<char*>(bytes), static_cast<DWORD>(count), &written) &&
      written == static_cast<DWORD>(count);
  return all ? kQueueDone : kQueueFailed;
}

PrintQueueOutcome FinishJob() {
  bool done = true;
  if (State.job_open) done = EndPagePrinter(State.printer) && EndDocPrinter(State.printer);
  ClosePrinterIfOpen();
  return done ? kQueueDone : kQueueFailed;
}

}  // namespace

extern "C" __declspec(dllexport) const PrintQueueModule* PeoplexPrintQueueModule() {
  static const PrintQueueModule module = {kPrintQueueModuleInterfaceVersion, LookUp, StartJob, WriteJob,
                                          FinishJob};
  return &module;
}

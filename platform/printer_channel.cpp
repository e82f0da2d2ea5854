// Placeholder until the printer binding lands: the channel never opens, so every write fails.
#include "platform/printer_channel.h"

#include "platform/io_status.h"

void OpenPrinterChannel() { SetIoStatus(kIoGeneralFailure); }
void PrinterWriteText(std::string_view) {
  if (PendingIoStatus() == 0) SetIoStatus(kIoChannelNotOpen);
}
void PrinterEndLine(std::string_view) {
  if (PendingIoStatus() == 0) SetIoStatus(kIoChannelNotOpen);
}

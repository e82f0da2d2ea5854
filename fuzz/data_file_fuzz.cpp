// Fuzz target: the data-file loader. The input is a whole peoplex.dat; it is opened, counted and
// loaded as the program does at start-up (a file of more than 300 records is refused there and
// skipped here), then saved and loaded again. Every text must stay within its field and the saved
// file must be 104 bytes per contact and load back to the same table.
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/program/io_status.h"
#include "store/contact_table.h"
#include "store/data_file.h"

namespace {

void Require(bool condition, const char* what) {
  if (condition) return;
  std::fprintf(stderr, "data file fuzz: %s\n", what);
  std::abort();
}

// In memory where the system offers it: every save flushes to the disk, which a disk makes slow.
char Folder[] = "/dev/shm/peoplex-fuzz-XXXXXX";
char DiskFolder[] = "/tmp/peoplex-fuzz-XXXXXX";
int HomeFolderFd = -1;

void RemoveScratchFolder() {
  const std::string file = std::string(Folder) + "/" + kDataFileName;
  unlink(file.c_str());
  rmdir(Folder);
}

// All runs share one folder of their own, made at the first input and removed at the end. Each run
// works in it and goes back after, since the fuzzer reads its corpus by relative names.
void EnterScratchFolder() {
  if (HomeFolderFd < 0) {
    HomeFolderFd = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (mkdtemp(Folder) == nullptr) {
      Require(mkdtemp(DiskFolder) != nullptr, "cannot make a scratch folder");
      std::memcpy(Folder, DiskFolder, sizeof DiskFolder);
    }
    Require(HomeFolderFd >= 0, "cannot open the first folder");
    std::atexit(RemoveScratchFolder);
  }
  Require(chdir(Folder) == 0, "cannot enter the scratch folder");
}

void LeaveScratchFolder() { Require(fchdir(HomeFolderFd) == 0, "cannot go back to the first folder"); }

void PutFile(const uint8_t* data, size_t size) {
  const int fd = open(kDataFileName, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  Require(fd >= 0, "cannot write the input file");
  Require(size == 0 || write(fd, data, size) == static_cast<ssize_t>(size), "short write of the input");
  close(fd);
}

std::vector<std::string> Table() {
  std::vector<std::string> rows;
  for (int i = 1; i <= Count; ++i) {
    Require(ContactTable.Names[i].length <= NameText::kMaxLength &&
                ContactTable.Cities[i].length <= CityText::kMaxLength &&
                ContactTable.Addresses[i].length <= AddressText::kMaxLength &&
                ContactTable.Tels[i].length <= TelText::kMaxLength,
            "a text longer than its field");
    rows.push_back(
        std::string(ContactTable.Names[i].View()) + '\0' + std::string(ContactTable.Cities[i].View()) + '\0' +
        std::string(ContactTable.Addresses[i].View()) + '\0' + std::string(ContactTable.Tels[i].View()));
  }
  return rows;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  EnterScratchFolder();
  PutFile(data, size);
  OpenDataFile();
  Require(ProbeIo() == 0, "the input file does not open");
  const int32_t records = DataFileRecordCount();
  Require(ProbeIo() == 0 && records == static_cast<int32_t>(size / kRecordSizeBytes), "wrong record count");
  if (records > kMaxContacts) {
    CloseDataFile();
    ClearIoStatus();
    LeaveScratchFolder();
    return 0;
  }
  LoadContacts(records);
  const std::vector<std::string> loaded = Table();
  Require(Count == records, "Count is not the number of records");
  SaveContacts();
  Require(ProbeIo() == 0, "the save failed");
  CloseDataFile();
  Require(ProbeIo() == 0, "the close failed");

  OpenDataFile();
  const int32_t saved = DataFileRecordCount();
  Require(ProbeIo() == 0 && saved == records, "the saved file has another length");
  LoadContacts(saved);
  // Loading reverses the file, and the save wrote the table in order: reversed once more.
  std::vector<std::string> again = Table();
  std::vector<std::string> expected(loaded.rbegin(), loaded.rend());
  Require(again == expected, "the saved file does not load back to the same table");
  CloseDataFile();
  ClearIoStatus();
  LeaveScratchFolder();
  return 0;
}
